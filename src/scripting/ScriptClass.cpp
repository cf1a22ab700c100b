/*
 * Keeps each class's own methods and properties in hashes keyed by lower-cased names. Every lookup
 * walks the parent chain upward from the class, so a member declared nearer the class shadows a
 * parent's member of the same name.
 */
#include "scripting/ScriptClass.h"

namespace wc {

bool ScriptClass::InheritsFrom(const ScriptClass *other) const
{
    // The walk starts at this class, so a class inherits from itself; a null other is never
    // reached and gives false.
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        if (c == other)
            return true;
    }
    return false;
}

void ScriptClass::AddMethod(const ScriptSignature &signature, ScriptNativeFn fn)
{
    // QHash::insert replaces an entry with the same lower-cased name, so the last method added
    // under that name wins.
    m_methods.insert(signature.name.toLower(), Method {signature, std::move(fn)});
}

void ScriptClass::AddProperty(const Property &property) { m_properties.insert(property.name.toLower(), property); }

void ScriptClass::SetConstructor(
    const ScriptSignature &signature, std::function<std::shared_ptr<ScriptObject>(const ScriptCallArgs &)> create)
{
    m_constructor = Constructor {signature, std::move(create)};
}

const ScriptClass::Method *ScriptClass::FindMethod(const QString &name) const
{
    const QString key = name.toLower();
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        const auto found = c->m_methods.constFind(key);
        if (found != c->m_methods.constEnd())
            return &found.value();
    }
    return nullptr;
}

const ScriptClass::Property *ScriptClass::FindProperty(const QString &name) const
{
    const QString key = name.toLower();
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        const auto found = c->m_properties.constFind(key);
        if (found != c->m_properties.constEnd())
            return &found.value();
    }
    return nullptr;
}

const ScriptClass::Property *ScriptClass::DefaultProperty() const
{
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        // The nearest class that names a default decides. The name is looked up from that class
        // upward, so the result is null when the name is not found there, even if a further parent
        // names another default.
        if (!c->m_defaultProperty.isEmpty())
            return c->FindProperty(c->m_defaultProperty);
    }
    return nullptr;
}

const ScriptClass::Constructor *ScriptClass::FindConstructor() const
{
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        if (c->m_constructor.create)
            return &c->m_constructor;
    }
    return nullptr;
}

} // namespace wc
