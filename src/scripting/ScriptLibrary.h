#pragma once

#include "scripting/ScriptClass.h"
#include "scripting/ScriptTree.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace wc {

// What the program declares to scripts: types, classes with their members,
// routines, constants and variables. Headings are given as declaration text
// ("function Pos(const Sub, S: string): Integer;") and read by the script
// parser, so the host's declarations are exactly the texts scripts are
// written against. Names are found in any letter case.
//
// Filled once before compiling, then only read; lives as long as every
// program compiled against it. Not thread-safe.
class ScriptLibrary {
public:
    // Starts with the simple types: Integer, Boolean, string, Char, Variant
    // and their usual other names (Cardinal, LongInt, Int64, Word, Byte,
    // AnsiString, WideString, ShortString, AnsiChar, WideChar).
    ScriptLibrary();
    ScriptLibrary(const ScriptLibrary &) = delete;
    ScriptLibrary &operator=(const ScriptLibrary &) = delete;

    // Declarations. One that does not read is left out and noted in
    // Problems(), which a correct program keeps empty.
    void AddFunction(const QString &heading, ScriptNativeFn fn);
    void AddRecordType(const QString &name, const QString &definition);
    ScriptClass *AddClass(const QString &name, const QString &parentName);
    void AddMethod(ScriptClass *cls, const QString &heading, ScriptNativeFn fn);
    void AddConstructor(ScriptClass *cls, const QString &heading,
        std::function<std::shared_ptr<ScriptObject>(const ScriptCallArgs &)> create);
    void AddProperty(ScriptClass *cls, const ScriptClass::Property &property, const QString &typeName);
    void AddConstant(const QString &name, const ScriptValue &value);
    // A variable the host sets before each run (ScriptEngine::SetVariable).
    void AddVariable(const QString &name, const QString &typeName);

    const ScriptType *FindType(const QString &name) const;
    const ScriptClass *FindClass(const QString &name) const;
    const ScriptNative *FindFunction(const QString &name) const;
    const ScriptValue *FindConstant(const QString &name) const;
    int FindVariable(const QString &name) const; // -1 when there is none
    const QStringList &VariableNames() const { return m_variableNames; }
    const std::vector<const ScriptType *> &VariableTypes() const { return m_variableTypes; }

    const QStringList &Problems() const { return m_problems; }

private:
    ScriptType *newType(ScriptType::Kind kind, const QString &name);
    void alias(const QString &name, const ScriptType *type) { m_typeByName.insert(name.toLower(), type); }

    std::vector<std::unique_ptr<ScriptType>> m_types;
    std::vector<std::unique_ptr<ScriptRecordType>> m_records;
    std::vector<std::unique_ptr<ScriptClass>> m_classes;
    std::vector<std::unique_ptr<ScriptNative>> m_functions;
    QHash<QString, const ScriptType *> m_typeByName;
    QHash<QString, const ScriptClass *> m_classByName;
    QHash<QString, const ScriptNative *> m_functionByName;
    QHash<QString, ScriptValue> m_constants;
    QStringList m_variableNames;
    std::vector<const ScriptType *> m_variableTypes;
    QStringList m_problems;
};

} // namespace wc
