#pragma once

#include "library/Records.h"

#include <QString>

namespace wc {

// One parameter a script is run with.
struct TScriptParamsData : TRecord {
    QString Name;
    QString Value;
};

// The parameters of a script run, in the order they were added. As every
// record list, it keeps a cursor: Add and GetParam move it.
class TScriptParams : public TRecordList<TScriptParamsData> {
public:
    // Appends a parameter and selects it; returns its index.
    int Add(const QString &name, const QString &value);
    // Selects the parameter and returns a copy of it; two empty texts (and
    // no selection) when the index is out of range.
    TScriptParamsData GetParam(int index);
};

} // namespace wc
