/*
 * Splits unmarked entries into copy pairs and strips the mark from marked ones for the hand-over
 * file.
 */
#include "scripting/UpdateCopyList.h"

namespace wc {

bool UpdateCopyList::Split(const QString &entry, Pair &pair)
{
    const qsizetype at = entry.indexOf(Separator);
    if (at < 0)
        return false;
    // The first separator splits: "a -> b -> c" gives source a and destination "b -> c".
    pair = {entry.left(at), entry.mid(at + Separator.size())};
    return !pair.source.isEmpty() && !pair.destination.isEmpty();
}

QList<UpdateCopyList::Pair> UpdateCopyList::CopyPairs() const
{
    QList<Pair> pairs;
    for (const QString &entry : m_entries) {
        Pair pair;
        if (!IsMarked(entry) && Split(entry, pair))
            pairs.append(pair);
    }
    return pairs;
}

QStringList UpdateCopyList::HandOverLines() const
{
    QStringList lines;
    for (const QString &entry : m_entries) {
        if (IsMarked(entry))
            lines.append(entry.mid(1));
    }
    return lines;
}

} // namespace wc
