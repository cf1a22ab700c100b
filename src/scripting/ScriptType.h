#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace wc {

class ScriptClass;
struct ScriptType;

// A record type: named fields of simple types, copied as a whole on
// assignment.
struct ScriptRecordType {
    QString name;
    QStringList fieldNames; // as declared
    std::vector<const ScriptType *> fieldTypes;

    // Index of the field (letter case ignored), -1 when there is none.
    int FieldIndex(const QString &name) const
    {
        for (int i = 0; i < fieldNames.size(); ++i) {
            if (fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

// The declared type of a variable, parameter or result. Scripts are checked
// against these when values are stored or passed; expressions themselves are
// typed by their values. Any takes every value (the routines that accept
// several types declare it).
struct ScriptType {
    enum class Kind { Any, Integer, Boolean, String, Char, Record, Class, ArrayOfConst };
    Kind kind = Kind::Any;
    QString name;
    const ScriptRecordType *record = nullptr; // Record
    const ScriptClass *cls = nullptr;         // Class
};

} // namespace wc
