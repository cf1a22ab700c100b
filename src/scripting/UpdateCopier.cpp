/*
 * Copy runs two phases: CopyAside makes every new file under NewName, and only when all succeed
 * does SwapIn move each destination to OldName and rename its new file in; RollBack undoes a
 * partial swap.
 */
#include "scripting/UpdateCopier.h"

#include <QFile>
#include <QFileInfo>

namespace wc {

QString UpdateCopier::NewName(const QString &destination) { return destination + QStringLiteral(".wc-new"); }

QString UpdateCopier::OldName(const QString &destination) { return destination + QStringLiteral(".wc-old"); }

bool UpdateCopier::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool UpdateCopier::Copy(const QList<UpdateCopyList::Pair> &pairs)
{
    m_error.clear();
    if (!CopyAside(pairs)) {
        for (const UpdateCopyList::Pair &pair : pairs)
            QFile::remove(NewName(pair.destination));
        return false;
    }
    return SwapIn(pairs);
}

bool UpdateCopier::CopyAside(const QList<UpdateCopyList::Pair> &pairs)
{
    int done = 0;
    for (const UpdateCopyList::Pair &pair : pairs) {
        const QString aside = NewName(pair.destination);
        // A stale copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(aside);
        if (!QFileInfo(pair.source).isFile())
            return fail(QStringLiteral("%1 is not there to be copied").arg(pair.source));
        QFile source(pair.source);
        if (!source.copy(aside))
            return fail(QStringLiteral("cannot copy %1 to %2: %3").arg(pair.source, aside, source.errorString()));
        if (OnProgress)
            OnProgress(++done, int(pairs.size()));
    }
    return true;
}

bool UpdateCopier::SwapIn(const QList<UpdateCopyList::Pair> &pairs)
{
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString &destination = pairs.at(i).destination;
        QFile::remove(OldName(destination));
        // A link whose target is gone is not found by exists, so isSymLink also counts it as
        // installed.
        const bool existed = QFileInfo::exists(destination) || QFileInfo(destination).isSymLink();
        if (existed && !QFile::rename(destination, OldName(destination))) {
            RollBack(pairs, i);
            return fail(QStringLiteral("cannot move %1 aside").arg(destination));
        }
        if ((BeforeRename && !BeforeRename(destination)) || !QFile::rename(NewName(destination), destination)) {
            // The file moved aside for this pair is put back before the earlier pairs are rolled
            // back.
            if (existed)
                QFile::rename(OldName(destination), destination);
            RollBack(pairs, i);
            return fail(QStringLiteral("cannot put %1 in place").arg(destination));
        }
    }
    for (const UpdateCopyList::Pair &pair : pairs)
        QFile::remove(OldName(pair.destination));
    return true;
}

// Undoes the swaps before index and removes every new copy left.
void UpdateCopier::RollBack(const QList<UpdateCopyList::Pair> &pairs, qsizetype swapped)
{
    for (qsizetype i = swapped - 1; i >= 0; --i) {
        const QString &destination = pairs.at(i).destination;
        // When a destination did not exist before, there is no old file to rename, so removing the
        // new one restores its absence.
        QFile::remove(destination);
        QFile::rename(OldName(destination), destination);
    }
    // This removes the new copies of the pairs not yet swapped.
    for (const UpdateCopyList::Pair &pair : pairs)
        QFile::remove(NewName(pair.destination));
}

} // namespace wc
