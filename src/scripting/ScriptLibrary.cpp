/*
 * Registers the types, functions, record types, classes, constants and variables that scripts can
 * use. Every name is looked up in lower case, so lookups ignore letter case. Headings and record
 * definitions are parsed by ScriptParser against this library, so any type they mention must be
 * registered first. A failure is appended to m_problems and the entry is skipped, rather than
 * thrown.
 */
#include "scripting/ScriptLibrary.h"

#include "scripting/ScriptParser.h"

namespace wc {

ScriptLibrary::ScriptLibrary()
{
    // Every alias maps to the same Integer type, so the names carry no distinct ranges.
    const ScriptType *integer = newType(ScriptType::Kind::Integer, QStringLiteral("Integer"));
    for (const char *name : {"Cardinal", "LongInt", "Int64", "Word", "Byte", "SmallInt", "ShortInt", "LongWord"})
        alias(QString::fromLatin1(name), integer);
    newType(ScriptType::Kind::Boolean, QStringLiteral("Boolean"));
    const ScriptType *string = newType(ScriptType::Kind::String, QStringLiteral("string"));
    for (const char *name : {"AnsiString", "WideString", "ShortString", "UnicodeString"})
        alias(QString::fromLatin1(name), string);
    const ScriptType *character = newType(ScriptType::Kind::Char, QStringLiteral("Char"));
    alias(QStringLiteral("AnsiChar"), character);
    alias(QStringLiteral("WideChar"), character);
    newType(ScriptType::Kind::Any, QStringLiteral("Variant"));
}

// m_types owns the type. The heap object does not move when the vector grows, so the returned
// pointer and the name entry stay valid.
ScriptType *ScriptLibrary::newType(ScriptType::Kind kind, const QString &name)
{
    auto type = std::make_unique<ScriptType>();
    type->kind = kind;
    type->name = name;
    ScriptType *raw = type.get();
    m_types.push_back(std::move(type));
    alias(name, raw);
    return raw;
}

void ScriptLibrary::AddFunction(const QString &heading, ScriptNativeFn fn)
{
    auto native = std::make_unique<ScriptNative>();
    QString error;
    if (!ScriptParser::ParseHeading(*this, heading, native->signature, error)) {
        m_problems << heading + QStringLiteral(": ") + error;
        return;
    }
    native->fn = std::move(fn);
    // The lookup by lower-cased name points at the native owned by m_functions.
    m_functionByName.insert(native->signature.name.toLower(), native.get());
    m_functions.push_back(std::move(native));
}

void ScriptLibrary::AddRecordType(const QString &name, const QString &definition)
{
    auto record = std::make_unique<ScriptRecordType>();
    record->name = name;
    QString error;
    if (!ScriptParser::ParseRecordDefinition(*this, definition, *record, error)) {
        m_problems << name + QStringLiteral(" = ") + definition + QStringLiteral(": ") + error;
        return;
    }
    // The type is registered only after its definition parses, and its record field points at the
    // definition owned by m_records.
    newType(ScriptType::Kind::Record, name)->record = record.get();
    m_records.push_back(std::move(record));
}

ScriptClass *ScriptLibrary::AddClass(const QString &name, const QString &parentName)
{
    const ScriptClass *parent = parentName.isEmpty() ? nullptr : FindClass(parentName);
    // An unknown parent is recorded as a problem, but the class is still created, without a
    // parent.
    if (!parentName.isEmpty() && !parent)
        m_problems << name + QStringLiteral(": unknown parent class ") + parentName;
    auto cls = std::make_unique<ScriptClass>(name, parent);
    ScriptClass *raw = cls.get();
    m_classes.push_back(std::move(cls));
    m_classByName.insert(name.toLower(), raw);
    // Also registered as a type of the same name, so declarations can use the class.
    newType(ScriptType::Kind::Class, name)->cls = raw;
    return raw;
}

void ScriptLibrary::AddMethod(ScriptClass *cls, const QString &heading, ScriptNativeFn fn)
{
    ScriptSignature signature;
    QString error;
    if (!ScriptParser::ParseHeading(*this, heading, signature, error)) {
        m_problems << cls->Name() + QStringLiteral(".") + heading + QStringLiteral(": ") + error;
        return;
    }
    cls->AddMethod(signature, std::move(fn));
}

void ScriptLibrary::AddConstructor(ScriptClass *cls, const QString &heading,
    std::function<std::shared_ptr<ScriptObject>(const ScriptCallArgs &)> create)
{
    ScriptSignature signature;
    QString error;
    if (!ScriptParser::ParseHeading(*this, heading, signature, error)) {
        m_problems << cls->Name() + QStringLiteral(".") + heading + QStringLiteral(": ") + error;
        return;
    }
    cls->SetConstructor(signature, std::move(create));
}

void ScriptLibrary::AddProperty(ScriptClass *cls, const ScriptClass::Property &property, const QString &typeName)
{
    // The caller's property is copied so its type can be filled in from typeName. An unknown type
    // skips the property.
    ScriptClass::Property typed = property;
    typed.type = FindType(typeName);
    if (!typed.type) {
        m_problems << cls->Name() + QStringLiteral(".") + property.name + QStringLiteral(": unknown type ") + typeName;
        return;
    }
    cls->AddProperty(typed);
}

void ScriptLibrary::AddConstant(const QString &name, const ScriptValue &value)
{
    m_constants.insert(name.toLower(), value);
}

void ScriptLibrary::AddVariable(const QString &name, const QString &typeName)
{
    const ScriptType *type = FindType(typeName);
    if (!type) {
        m_problems << name + QStringLiteral(": unknown type ") + typeName;
        return;
    }
    // Names and types are parallel lists that share an index. Both grow only together, after the
    // type is found.
    m_variableNames << name;
    m_variableTypes.push_back(type);
}

const ScriptType *ScriptLibrary::FindType(const QString &name) const { return m_typeByName.value(name.toLower()); }

const ScriptClass *ScriptLibrary::FindClass(const QString &name) const { return m_classByName.value(name.toLower()); }

const ScriptNative *ScriptLibrary::FindFunction(const QString &name) const
{
    return m_functionByName.value(name.toLower());
}

const ScriptValue *ScriptLibrary::FindConstant(const QString &name) const
{
    const auto found = m_constants.constFind(name.toLower());
    return found == m_constants.constEnd() ? nullptr : &found.value();
}

// Returns the variable's index in the parallel lists, so the first variable added is 0. Returns -1
// when the name is absent. The comparison ignores case, matching the other lookups.
int ScriptLibrary::FindVariable(const QString &name) const
{
    for (int i = 0; i < m_variableNames.size(); ++i) {
        if (m_variableNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace wc
