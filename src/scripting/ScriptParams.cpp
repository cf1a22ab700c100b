/*
 * Adds and reads the name-and-value parameters of a script run, kept in the order they were added.
 */
#include "scripting/ScriptParams.h"

namespace wc {

int TScriptParams::Add(const QString &name, const QString &value)
{
    auto *param = new TScriptParamsData;
    param->Name = name;
    param->Value = value;
    Append(param);
    // The new parameter's index, on the basis that Append places it last.
    return Count() - 1;
}

TScriptParamsData TScriptParams::GetParam(int index)
{
    Select(index);
    return Current() ? *Current() : TScriptParamsData();
}

} // namespace wc
