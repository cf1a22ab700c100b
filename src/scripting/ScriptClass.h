#pragma once

#include "scripting/ScriptSignature.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace wc {

// What a script sees of a class of the program: its methods and properties
// (names in any letter case), a constructor when scripts may create its
// objects, and its parent, whose members it inherits.
class ScriptClass {
public:
    struct Method {
        ScriptSignature signature;
        ScriptNativeFn fn;
    };
    // A property with an index (L.Strings[i], Script.Params[i]) receives it;
    // without a setter it is read-only.
    struct Property {
        QString name;
        const ScriptType *type = nullptr;
        bool indexed = false;
        std::function<ScriptValue(ScriptObject &self, const ScriptValue *index)> get;
        std::function<void(ScriptObject &self, const ScriptValue *index, const ScriptValue &value)> set;
    };
    struct Constructor {
        ScriptSignature signature;
        std::function<std::shared_ptr<ScriptObject>(const ScriptCallArgs &)> create;
    };

    ScriptClass(const QString &name, const ScriptClass *parent)
        : m_name(name)
        , m_parent(parent)
    {
    }

    const QString &Name() const { return m_name; }
    const ScriptClass *Parent() const { return m_parent; }
    bool InheritsFrom(const ScriptClass *other) const;

    void AddMethod(const ScriptSignature &signature, ScriptNativeFn fn);
    void AddProperty(const Property &property);
    // The property L[i] stands for.
    void SetDefaultProperty(const QString &name) { m_defaultProperty = name; }
    void SetConstructor(
        const ScriptSignature &signature, std::function<std::shared_ptr<ScriptObject>(const ScriptCallArgs &)> create);

    // Null when neither the class nor a parent has it.
    const Method *FindMethod(const QString &name) const;
    const Property *FindProperty(const QString &name) const;
    const Property *DefaultProperty() const;
    // Null when scripts cannot create objects of the class.
    const Constructor *FindConstructor() const;

private:
    QString m_name;
    const ScriptClass *m_parent;
    QHash<QString, Method> m_methods;      // by name in lower case
    QHash<QString, Property> m_properties; // by name in lower case
    QString m_defaultProperty;
    Constructor m_constructor;
};

} // namespace wc
