/*
 * Holds the sync window's state without the window. m_root guards every path. m_lists holds one
 * check-list line per playlist, m_lineTicks runs parallel to it by index, and m_songs holds every
 * song the player will hold, with its SongOrigin in UserValue. ReadDevice clears all three, fills
 * them from the list file or a folder scan, and then appends the library lists. Each line added
 * here goes through AddList, which appends a tick and the line's songs with it. Ticking, removing
 * and restoring only change marks and rows in m_songs, and Totals and Plan read those back.
 */
#include "export/DeviceSync.h"

#include "metadata/Normalise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

#include <sys/statvfs.h>

namespace wc {

namespace {

qint64 FreeBytesOf(const QString &folder)
{
    struct statvfs status { };
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &status) != 0)
        return 0;
    // Free space is the blocks available to unprivileged users times the fragment size. It is 0
    // when no player is set or statvfs fails, so Totals then counts only removals and slack.
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

QString ListTitle(const QString &listName, const QString &root)
{
    // For example, ("Rock", "/media/p") gives "Rock *[/media/p]*".
    return QStringLiteral("%1 *[%2]*").arg(listName, root);
}

// Each list's songs are stored in m_lists as one CR LF-joined string. SkipEmptyParts turns an
// empty string into no lines at all.
QStringList LinesOf(const QString &songs) { return songs.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

} // namespace

DeviceSync::DeviceSync(QObject *parent)
    : QObject(parent)
{
    // The root is read at call time, so the result follows later SetDevice calls.
    DiskFree = [this] { return FreeBytesOf(m_root.Path()); };
    Now = [] { return QDateTime::currentDateTime(); };
    m_songs.DisplayFormat = 4;
    m_songs.AllowDuplicatePaths = m_songs.AllowDuplicateTitles = true;
}

DeviceSync::~DeviceSync() = default;

bool DeviceSync::SetDevice(const QString &root)
{
    DeviceRoot device(root);
    if (!device.IsValid())
        return false;
    // m_root changes only for a valid folder. An empty volume label keeps the name already held.
    m_root = device;
    const QStorageInfo storage(m_root.Path());
    if (!storage.name().isEmpty())
        m_deviceName = storage.name();
    m_deviceSize = storage.bytesTotal();
    // A 32 GiB player (34359738368 bytes) gives 34359738368 × 0.025 / 1024 = 838860.8, rounded to
    // 838861.
    m_slack = std::llround(double(m_deviceSize) * 0.025 / 1024.0);
    return true;
}

QString DeviceSync::InfoFilePath() const
{
    return m_root.IsValid() ? m_root.Path() + QLatin1Char('/') + DeviceInfoFile::FileName : QString();
}

void DeviceSync::SetCreatePaths(bool on)
{
    m_createPaths = on;
    m_songs.AllowDuplicatePaths = m_songs.AllowDuplicateTitles = on;
}

void DeviceSync::SetLibraryList(const QString &name, const QStringList &songs)
{
    // Set replaces the collected library lists and Add appends to them. None of them reach m_lists
    // until ReadDevice runs AddLibraryLists.
    m_libraryLists.clear();
    AddLibraryList(name, songs);
}

void DeviceSync::AddLibraryList(const QString &name, const QStringList &songs) { m_libraryLists.append({name, songs}); }

void DeviceSync::Reset()
{
    m_lists.Clear();
    m_lineTicks.clear();
    m_songs.Clear();
}

bool DeviceSync::ReadDevice(bool forceRescan, const ExportProgress &progress)
{
    progress.Text(QStringLiteral("MSG_ReadDevice"), {m_deviceName});
    // Lists, ticks and songs are cleared together, so their indexes stay aligned.
    Reset();
    const bool hasInfo = QFileInfo(InfoFilePath()).isFile();
    bool whole = false;
    if (forceRescan || !hasInfo) {
        // A player without a list file gets defaults: no last sync, and folders on.
        if (!hasInfo) {
            m_lastSync.clear();
            SetCreatePaths(true);
        }
        whole = ScanFolder(m_root.Path(), progress);
    } else {
        whole = ReadInfoFile(progress);
    }
    // A cancelled scan still shows the lists it finished; a cancelled read
    // of the list file adds no library list, as the list would be partial.
    if (whole || forceRescan || !hasInfo)
        whole = AddLibraryLists() && whole;
    emit listsChanged();
    return whole;
}

bool DeviceSync::ReadInfoFile(const ExportProgress &progress)
{
    DeviceInfoFile::Info info;
    if (!DeviceInfoFile::Read(InfoFilePath(), m_deviceName, info))
        return true; // unreadable: the player holds no list this program knows
    // The default passed to Read is the current name, so a file without a Name key keeps it.
    m_deviceName = info.name;
    m_lastSync = info.lastSync;
    SetCreatePaths(info.createPaths);
    m_numbers = info.numbers;
    for (const DeviceInfoFile::Playlist &list : std::as_const(info.playlists)) {
        // The check runs between lists; lists added before the cancel stay on the check list.
        if (progress.IsCancelled())
            return false;
        QStringList songs;
        for (const QString &stored : list.songs) {
            const QString path = m_root.FromStored(stored);
            if (!path.isEmpty()) // a path leaving the player is not one of its songs
                songs << path;
        }
        if (!songs.isEmpty())
            AddList(ListTitle(list.name, m_root.Path()), songs, SyncListKind::OnDevice, true);
    }
    return true;
}

bool DeviceSync::ScanFolder(const QString &folder, const ExportProgress &progress)
{
    // Entries come unsorted, so the order of lists and songs follows the file system.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    QStringList taken;
    for (const QFileInfo &entry : entries) {
        if (progress.IsCancelled())
            return false;
        if (entry.isSymLink())
            continue; // a link may lead off the player
        if (entry.isDir()) {
            // The recursion fails only when cancelled. Subfolders are scanned before this folder's
            // own list is added, so deeper folders' lists come first.
            if (!ScanFolder(entry.filePath(), progress))
                return false;
        } else if (entry.isFile() && (QLatin1Char('.') + entry.suffix()).toUpper() == SongFileExt.toString()) {
            taken << entry.filePath();
        }
    }
    if (!taken.isEmpty()) {
        // There is one list per folder that holds songs, named after the folder. Songs in the top
        // folder go under RootListName.
        const bool top = QDir::cleanPath(folder) == m_root.Path();
        const QString listName = top ? QString(DeviceInfoFile::RootListName) : QFileInfo(folder).fileName();
        AddList(ListTitle(listName, m_root.Path()), taken, SyncListKind::OnDevice, false);
    }
    return true;
}

bool DeviceSync::AddLibraryLists()
{
    for (const auto &[name, songs] : std::as_const(m_libraryLists))
        AddList(name + LibraryMarker, songs, SyncListKind::Library, true);
    return true;
}

int DeviceSync::AddList(const QString &name, const QStringList &songs, SyncListKind kind, bool allowDuplicate)
{
    const int index = m_lists.Add(name, QString(), songs.join(QStringLiteral("\r\n")), kind, allowDuplicate);
    // A refused line adds neither a tick nor songs.
    if (index < 0)
        return index;
    // The tick is appended in step with the line, so m_lineTicks[index] in TickList refers to this
    // line.
    m_lineTicks.append(true);
    LoadListSongs(index, false, {});
    return index;
}

bool DeviceSync::LoadListSongs(int index, bool withProgress, const ExportProgress &progress)
{
    const QString name = m_lists.Name(index);
    QStringList lines = LinesOf(m_lists.Songs(index));
    // A line with no stored songs but a source file takes its songs from that playlist file, as
    // Path followed by FileName.
    if (lines.isEmpty() && !m_lists.SourceFile(index).isEmpty()) {
        TPlayList source;
        source.LoadFromFile(m_lists.SourceFile(index));
        for (int i = 0; i < source.Count(); ++i)
            lines << source.EntryAt(i)->Path + source.EntryAt(i)->FileName;
    }
    if (withProgress)
        progress.Text(QStringLiteral("MSG_AddPlaylist"), {name});
    // Loaded is set only for a player's list once one of its songs was added. Ticking that list
    // again then clears the marks on its songs instead of adding them a second time.
    if (m_lists.Loaded(index)) {
        for (int i = 0; i < m_songs.Count(); ++i) {
            const TPlayListType *entry = m_songs.EntryAt(i);
            if (entry->ListName == name && entry->UserValue == int(SongOrigin::OnDevice)) {
                m_songs.Select(i);
                m_songs.SetMarked(false);
            }
        }
        return true;
    }
    // Any kind other than Library counts as already on the player.
    const bool fromDevice = m_lists.Kind(index) != SyncListKind::Library;
    for (int i = 0; i < lines.size(); ++i) {
        if (withProgress && progress.IsCancelled())
            return false;
        const int added = m_songs.AddFile(lines.at(i), {}, {}, {}, {}, {}, 254, true);
        // A negative result means the song was not added, so it gets no list name or origin.
        if (added < 0)
            continue;
        // With 5 lines the gauge runs from 0 to 4.
        if (withProgress)
            progress.Gauge(i, int(lines.size()) - 1);
        m_songs.Select(added);
        m_songs.SetListName(name);
        if (fromDevice) {
            // Songs already on the player have the copy flag cleared.
            m_songs.SetHighlighted(false);
            m_songs.SetUserValue(int(SongOrigin::OnDevice));
            m_lists.SetLoaded(index, true);
        } else {
            m_songs.SetUserValue(int(SongOrigin::Library));
        }
    }
    return true;
}

void DeviceSync::RemoveListSongs(int index)
{
    const QString name = m_lists.Name(index);
    // The loop walks backwards because Delete shifts every later row.
    for (int i = m_songs.Count() - 1; i >= 0; --i) {
        const TPlayListType *entry = m_songs.EntryAt(i);
        if (entry->ListName != name)
            continue;
        // Library songs leave the list outright. Player songs stay on it, marked, so the plan can
        // delete them.
        if (entry->UserValue == int(SongOrigin::Library)) {
            m_songs.Delete(i);
        } else {
            m_songs.Select(i);
            m_songs.SetMarked(true);
        }
    }
}

bool DeviceSync::TickList(int index, bool ticked, const ExportProgress &progress)
{
    if (index < 0 || index >= m_lists.Count())
        return false;
    m_lists.SetTicked(index, ticked);
    // The index was checked against m_lists.Count(), which m_lineTicks matches line for line.
    m_lineTicks[index] = ticked;
    bool whole = true;
    if (ticked)
        whole = LoadListSongs(index, true, progress);
    else
        RemoveListSongs(index);
    emit listsChanged();
    return whole;
}

void DeviceSync::MarkRows(QList<int> rows, bool remove)
{
    // Rows are sorted and deduplicated, then walked from the highest. For example, {3, 1, 3}
    // becomes {1, 3}, and row 3 is handled first, so deleting it cannot shift row 1 or hit a row
    // twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        const TPlayListType *entry = m_songs.EntryAt(*row);
        if (!entry)
            continue;
        // Player songs are only marked or unmarked. Library songs are deleted on remove and left
        // as they are on restore.
        if (entry->UserValue != int(SongOrigin::Library)) {
            m_songs.Select(*row);
            m_songs.SetMarked(remove);
        } else if (remove) {
            m_songs.Delete(*row);
        }
    }
}

void DeviceSync::RemoveSongs(QList<int> rows) { MarkRows(std::move(rows), true); }

void DeviceSync::RestoreSongs(QList<int> rows) { MarkRows(std::move(rows), false); }

bool DeviceSync::CanRemove(const QList<int> &selectedRows) const
{
    // One selected row is judged by its mark. Any other selection depends only on the song count:
    // Remove needs one song, Restore two.
    if (selectedRows.size() == 1) {
        const TPlayListType *entry = m_songs.EntryAt(selectedRows.first());
        return entry && !entry->Marked;
    }
    return m_songs.Count() >= 1;
}

bool DeviceSync::CanRestore(const QList<int> &selectedRows) const
{
    if (selectedRows.size() == 1) {
        const TPlayListType *entry = m_songs.EntryAt(selectedRows.first());
        return entry && entry->Marked;
    }
    return m_songs.Count() >= 2;
}

void DeviceSync::EmptyDevice()
{
    for (int i = m_songs.Count() - 1; i >= 0; --i) {
        if (m_songs.EntryAt(i)->UserValue == int(SongOrigin::Library)) {
            m_songs.Delete(i);
        } else {
            m_songs.Select(i);
            m_songs.SetMarked(true);
        }
    }
    std::fill(m_lineTicks.begin(), m_lineTicks.end(), false);
    emit listsChanged();
}

SyncTotals DeviceSync::Totals() const
{
    SyncTotals totals;
    for (int i = 0; i < m_songs.Count(); ++i) {
        const TPlayListType &entry = *m_songs.EntryAt(i);
        if (entry.Marked) {
            // A marked song counts only toward the bytes freed, not toward songs, time or size.
            totals.removeBytes += entry.FileLength;
            continue;
        }
        ++totals.songs;
        totals.seconds += entry.DurationSeconds();
        totals.bytes += entry.FileLength;
        if (entry.Highlighted)
            totals.copyBytes += entry.FileLength;
    }
    totals.deviceBytes = m_deviceSize;
    // With 100000000 bytes free, 20000000 removed, a slack of 838861 and 150000000 to copy, the
    // sum is −29161139, which is clamped to 0, so Fits() is false.
    totals.freeAfterSync = qMax<qint64>(0, DiskFree() + totals.removeBytes + m_slack - totals.copyBytes);
    totals.usedAfterSync = m_deviceSize - totals.freeAfterSync;
    return totals;
}

// The plan is built from the song list's marks and flags together with the folder setting.
QList<SyncPlanRecord> DeviceSync::Plan() const { return SyncPlan::Build(m_songs, m_createPaths, SongFileExt); }

} // namespace wc
