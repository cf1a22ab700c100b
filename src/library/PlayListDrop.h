#pragma once

#include <QList>

namespace wc {

class TPlayList;

// Moves the selected lines of a list onto the line they were dropped on, from
// the top down: lines from above it end up just after that line's song,
// lines from below take its place and push it down; each group keeps its
// order. An entry 0 that is playing stays first (a drop onto line 0 then
// lands on line 1).
//
// selected holds one flag per line, as the view shows them; lines beyond it
// count as not selected. Returns the index the first moved entry has
// afterwards, or -1 when nothing moved (no line selected, an invalid target,
// or the selection is the target alone). User-interface thread only.
int DropSelectedEntries(TPlayList &list, QList<bool> selected, int target);

} // namespace wc
