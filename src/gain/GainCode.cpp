/*
 * Pure arithmetic on gain codes for an apply or an undo.
 */
#include "gain/GainCode.h"

namespace wc {

std::optional<int> GainCode::AfterApply(int code, int change)
{
    // Example: code 10, change -3 gives 13; code 256, change 4 gives -4.
    const int recorded = IsRecorded(code) ? code - change : -change;
    if (!IsRecorded(recorded) || change < -255 || change > 255)
        return std::nullopt;
    return recorded;
}

std::optional<int> GainCode::AfterUndo(int code)
{
    if (!IsRecorded(code))
        return std::nullopt;
    return code + UndoOffset;
}

} // namespace wc
