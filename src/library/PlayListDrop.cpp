#include "library/PlayListDrop.h"

#include "library/PlayList.h"

namespace wc {

int DropSelectedEntries(TPlayList &list, QList<bool> selected, int target)
{
    const int count = list.Count();
    selected.resize(count, false);
    const int saved = list.CurrentIndex();
    const TPlayListType *first = list.SelectEntry(0);
    const bool held = first && first->Playing;
    if (held && target == 0)
        target = 1;

    // Walking down the lines, each selected line is moved onto the target.
    // The line that slides into its place is looked at again; a moved line
    // is no longer selected, so it is never moved twice.
    const TPlayListType *firstMoved = nullptr;
    for (int line = held ? 1 : 0; line < count; ++line) {
        for (int guard = 0; guard < count && selected[line]; ++guard) {
            if (line == target || target < 0 || target >= count)
                break;
            if (!firstMoved)
                firstMoved = list.SelectEntry(line);
            list.MoveEntry(line, target);
            selected.move(line, target);
            selected[target] = false;
            if (target < line)
                ++target;
        }
    }

    int result = -1;
    for (int i = 0; firstMoved && i < count; ++i) {
        if (list.SelectEntry(i) == firstMoved)
            result = i;
    }
    list.SelectEntry(saved);
    return result;
}

} // namespace wc
