#pragma once

#include "scripting/ScriptType.h"

#include <QString>

#include <memory>
#include <vector>

namespace wc {

class ScriptObject;
class ScriptValue;

// The fields of one record value.
struct ScriptRecord {
    const ScriptRecordType *type = nullptr;
    std::vector<ScriptValue> fields;
};

// A value while a script runs: nothing (an unassigned Variant), an integer
// (64 bits, wrapping), a boolean, a string (characters as single-character
// strings), an object reference (null for nil), a record, or the items of a
// bracket list ([a, b] for Format, a set for `in`). Records are copied
// whole by Copy(); everything else copies cheaply.
class ScriptValue {
public:
    enum class Kind { Empty, Integer, Boolean, String, Object, Record, List };

    ScriptValue() = default;
    static ScriptValue Int(qint64 value);
    static ScriptValue Bool(bool value);
    static ScriptValue Str(const QString &value);
    static ScriptValue Obj(std::shared_ptr<ScriptObject> object);
    static ScriptValue Rec(std::shared_ptr<ScriptRecord> record);
    static ScriptValue Items(std::vector<ScriptValue> items);
    // The initial value of a variable of the type: 0, False, '', nil, a
    // record of initial fields, or Empty.
    static ScriptValue Initial(const ScriptType *type);

    Kind kind() const { return m_kind; }
    bool Is(Kind kind) const { return m_kind == kind; }
    qint64 AsInt() const { return m_number; }
    bool AsBool() const { return m_number != 0; }
    const QString &AsString() const { return m_text; }
    ScriptObject *AsObject() const { return m_object.get(); }
    const std::shared_ptr<ScriptObject> &ObjectRef() const { return m_object; }
    ScriptRecord *AsRecord() const { return m_record.get(); }
    const std::vector<ScriptValue> &AsItems() const;

    // A record gets fields of its own; other values are returned as they are.
    ScriptValue Copy() const;

    // The kind's name as a script writer knows it, for messages.
    QString KindName() const;

private:
    Kind m_kind = Kind::Empty;
    qint64 m_number = 0;
    QString m_text;
    std::shared_ptr<ScriptObject> m_object;
    std::shared_ptr<ScriptRecord> m_record;
    std::shared_ptr<const std::vector<ScriptValue>> m_items;
};

} // namespace wc
