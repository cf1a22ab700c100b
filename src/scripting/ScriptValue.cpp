/*
 * Builds and reads the script's run-time values: each factory sets the kind and fills one storage
 * field, and Initial derives a variable's starting value from its declared type, recursing into
 * record fields. Copy and KindName then work on whichever field the kind selects.
 */
#include "scripting/ScriptValue.h"

#include "scripting/ScriptObject.h"

namespace wc {

ScriptValue ScriptValue::Int(qint64 value)
{
    ScriptValue v;
    v.m_kind = Kind::Integer;
    v.m_number = value;
    return v;
}

ScriptValue ScriptValue::Bool(bool value)
{
    ScriptValue v;
    v.m_kind = Kind::Boolean;
    // Booleans share the integer field, so AsBool and AsInt both read the same 1 or 0.
    v.m_number = value ? 1 : 0;
    return v;
}

ScriptValue ScriptValue::Str(const QString &value)
{
    ScriptValue v;
    v.m_kind = Kind::String;
    v.m_text = value;
    return v;
}

ScriptValue ScriptValue::Obj(std::shared_ptr<ScriptObject> object)
{
    ScriptValue v;
    v.m_kind = Kind::Object;
    v.m_object = std::move(object);
    return v;
}

ScriptValue ScriptValue::Rec(std::shared_ptr<ScriptRecord> record)
{
    ScriptValue v;
    v.m_kind = Kind::Record;
    v.m_record = std::move(record);
    return v;
}

ScriptValue ScriptValue::Items(std::vector<ScriptValue> items)
{
    ScriptValue v;
    v.m_kind = Kind::List;
    // The items are held as a shared const vector: copying the value shares them, and nothing can
    // change them through it.
    v.m_items = std::make_shared<const std::vector<ScriptValue>>(std::move(items));
    return v;
}

ScriptValue ScriptValue::Initial(const ScriptType *type)
{
    // A missing type gives Empty, as Any does below.
    if (!type)
        return {};
    switch (type->kind) {
    case ScriptType::Kind::Integer: return Int(0);
    case ScriptType::Kind::Boolean: return Bool(false);
    case ScriptType::Kind::String:
    // A Char starts as the empty string, since characters are single-character strings.
    case ScriptType::Kind::Char: return Str(QString());
    case ScriptType::Kind::Class: return Obj(nullptr);
    case ScriptType::Kind::ArrayOfConst: return Items({});
    case ScriptType::Kind::Record: {
        auto record = std::make_shared<ScriptRecord>();
        record->type = type->record;
        // Each field gets its own initial value, nested records included.
        for (const ScriptType *field : type->record->fieldTypes)
            record->fields.push_back(Initial(field));
        return Rec(std::move(record));
    }
    case ScriptType::Kind::Any: break;
    }
    return {};
}

const std::vector<ScriptValue> &ScriptValue::AsItems() const
{
    static const std::vector<ScriptValue> none;
    // Values that are not lists hold no items; they get one shared empty vector so callers can
    // loop over any value.
    return m_items ? *m_items : none;
}

ScriptValue ScriptValue::Copy() const
{
    if (m_kind != Kind::Record || !m_record)
        return *this;
    auto record = std::make_shared<ScriptRecord>();
    record->type = m_record->type;
    // Fields are copied with Copy, so nested records are duplicated too, while objects and lists
    // stay shared.
    for (const ScriptValue &field : m_record->fields)
        record->fields.push_back(field.Copy());
    return Rec(std::move(record));
}

QString ScriptValue::KindName() const
{
    switch (m_kind) {
    case Kind::Empty: return QStringLiteral("nothing");
    case Kind::Integer: return QStringLiteral("Integer");
    case Kind::Boolean: return QStringLiteral("Boolean");
    case Kind::String: return QStringLiteral("string");
    case Kind::Object: return m_object ? QStringLiteral("object") : QStringLiteral("nil");
    case Kind::Record: return m_record && m_record->type ? m_record->type->name : QStringLiteral("record");
    case Kind::List: return QStringLiteral("bracket list");
    }
    return {};
}

} // namespace wc
