/*
 * Turns a sync's song list into one plan record per song. The target path on the player comes from
 * the entry's list name plus a FAT-safe artist and title name. With createPaths, a stable sort
 * brings each list's records together.
 */
#include "export/SyncPlan.h"

#include "export/DeviceInfoFile.h"
#include "export/FatFileName.h"
#include "library/PlayList.h"

#include <algorithm>

namespace wc {

QString SyncPlan::ListNameOf(const QString &syncListName, bool createPaths)
{
    // A sync list name containing RootListName maps to the player's top folder, and so does every
    // name without createPaths.
    if (!createPaths || syncListName.contains(DeviceInfoFile::RootListName))
        return {};
    // "Rock *[x]*" gives "Rock".
    return syncListName.section(QLatin1Char('*'), 0, 0).trimmed();
}

QList<SyncPlanRecord> SyncPlan::Build(const TPlayList &songs, bool createPaths, const QString &songExt)
{
    QList<SyncPlanRecord> plan;
    plan.reserve(songs.Count());
    for (int p = 0; p < songs.Count(); ++p) {
        const TPlayListType &entry = *songs.EntryAt(p);
        SyncPlanRecord record;
        record.ListName = ListNameOf(entry.ListName, createPaths);
        // arg(p, 4) pads on the left to width 4: position 7 gives "Rock *   7*"; from 10,000 the
        // field grows.
        record.Name = record.ListName + QStringLiteral(" *%1*").arg(p, 4);
        // Copying follows the origin alone, while DoDel follows the mark regardless of origin.
        record.DoCopy = entry.UserValue == int(SongOrigin::Library);
        record.DoDel = entry.Marked;
        record.CopyFile = entry.Path + entry.FileName;
        const QString folder = record.ListName.isEmpty() ? QString() : FatSafeName(record.ListName) + QLatin1Char('\\');
        // List "Rock" gives "\" + FatSafeName("Rock") + "\" + song name; the top folder gives "\"
        // + song name.
        record.FileName = QLatin1Char('\\') + folder + FatSongFileName(entry.Artist, entry.Title, songExt);
        record.FileSize = entry.FileLength;
        plan.append(std::move(record));
    }
    if (createPaths) {
        // The list part of the sort key first, then the position: the same
        // order as the keys' text, also past 9,999 songs.
        std::stable_sort(plan.begin(), plan.end(), [](const SyncPlanRecord &a, const SyncPlanRecord &b) {
            // Names equal but for letter case compare equal, so "rock" and "Rock" form one group
            // in list order.
            return a.ListName.compare(b.ListName, Qt::CaseInsensitive) < 0;
        });
    }
    return plan;
}

} // namespace wc
