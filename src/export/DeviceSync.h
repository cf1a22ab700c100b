#pragma once

#include "export/DeviceInfoFile.h"
#include "export/DeviceRoot.h"
#include "export/ExportProgress.h"
#include "export/PlayListSync.h"
#include "export/SyncPlan.h"
#include "library/PlayList.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace wc {

// Sizes of the song list against the player, in bytes (durations in
// seconds).
struct SyncTotals {
    int songs = 0;            // songs the player will hold
    qint64 seconds = 0;       // their playing time
    qint64 bytes = 0;         // their size
    qint64 removeBytes = 0;   // songs leaving the player
    qint64 copyBytes = 0;     // songs to be copied
    qint64 deviceBytes = 0;   // the player's size
    qint64 freeAfterSync = 0; // never below 0; 0 means the songs do not fit
    qint64 usedAfterSync = 0; // deviceBytes - freeAfterSync
    bool Fits() const { return freeAfterSync > 0; }
};

// What a sync did.
struct SyncResult {
    bool cancelled = false;
    bool listWritten = false; // the list file holds the outcome
    int deleted = 0;
    int deleteFailed = 0; // still on the player, and listed there
    int moved = 0;
    int moveFailed = 0; // kept where it was, and listed there
    int copied = 0;
    int copyFailed = 0; // the source could not be read or the copy written
    int noRoom = 0;     // skipped: the player had no room left for it
    int refused = 0;    // a target that would leave the player's top folder
    int listed = 0;     // songs the list file names
    int sections = 0;   // playlists the list file names
    QString error;      // why the list file could not be written
};

// Brings a portable player, mounted as a folder, into line with playlists of
// the library: the sync window's work without the window. It reads which
// playlists the player holds (its list file DeVoL.dpl, or a scan of its
// folders), keeps them and the library's lists in a check list (Lists,
// LineTicked) and every song the player will hold in one song list (Songs,
// the list the window's view shows), lets songs and lists be removed and
// restored, and then deletes, moves and copies on the player and writes its
// list file anew.
//
// Songs on the list carry: UserValue = SongOrigin, Marked = leaves the
// player, Highlighted = to be copied, ListName = the Lists() name it came
// from.
//
// Nothing is deleted, moved or written outside the player's top folder
// (DeviceRoot), a song on the player is deleted only when it was marked, a
// copy appears on the player only whole (FileCopier), and the list file is
// replaced in one step and written again after each pass, so a sync cut
// short at any moment leaves songs that are old or new and a list file
// naming only songs the player holds. The leftovers of copies cut short by
// a killed program (hidden temporary files, untouched for ten minutes) are
// removed from the folders a sync copies into.
//
// User-interface thread; every long call blocks, reporting through its
// ExportProgress between songs.
class DeviceSync : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String LibraryMarker {" *[brimwave]*"};

    explicit DeviceSync(QObject *parent = nullptr);
    ~DeviceSync() override;

    // The player's top folder. False (and nothing changes) when it is not a
    // folder. Takes the player's name from its volume label (when it has
    // one) and its size.
    bool SetDevice(const QString &root);
    const DeviceRoot &Root() const { return m_root; }
    QString InfoFilePath() const;
    QString DeviceName() const { return m_deviceName; }
    void SetDeviceName(const QString &name) { m_deviceName = name; }
    QString LastSync() const { return m_lastSync; }
    qint64 DeviceSize() const { return m_deviceSize; }
    // Added to the measured free space in every size test: 1/40960 of the
    // player's size, for what the file system takes beyond the songs.
    qint64 Slack() const { return m_slack; }

    // Folders named after the playlists; off puts every song into the top
    // folder. The song list takes the same song twice only with folders.
    bool CreatePaths() const { return m_createPaths; }
    void SetCreatePaths(bool on);
    // Copied songs numbered "0001 - " in copy order.
    bool Numbers() const { return m_numbers; }
    void SetNumbers(bool on) { m_numbers = on; }

    // Free bytes on the player now; the player's file system unless a test
    // stands in another.
    std::function<qint64()> DiskFree;
    // The moment written as the last sync.
    std::function<QDateTime()> Now;

    // The library lists to put on the player, by name and song paths.
    void SetLibraryList(const QString &name, const QStringList &songs);
    void AddLibraryList(const QString &name, const QStringList &songs);

    // Reads the player's lists anew (from its list file, or by a scan when
    // there is none or forceRescan) and adds the library lists. False when
    // cancelled: the lists read so far stay, the library lists are not added.
    bool ReadDevice(bool forceRescan, const ExportProgress &progress = {});

    TPlayListSync &Lists() { return m_lists; }
    const TPlayListSync &Lists() const { return m_lists; }
    // The tick shown in the check list; emptying the player clears these
    // without changing the lists' own ticked flags.
    bool LineTicked(int index) const { return m_lineTicks.value(index); }
    TPlayList &Songs() { return m_songs; }

    // A list ticked puts its songs (back) on the list, unticked takes them
    // off: a player's list marks them for removal, a library list drops them.
    // False when loading was cancelled (the songs added so far stay).
    bool TickList(int index, bool ticked, const ExportProgress &progress = {});

    // Marks the songs at rows (of Songs) to leave the player; songs that
    // would have been copied leave the list. Restore takes the marks back.
    void RemoveSongs(QList<int> rows);
    void RestoreSongs(QList<int> rows);
    // Whether the window offers Remove and Restore for that selection.
    bool CanRemove(const QList<int> &selectedRows) const;
    bool CanRestore(const QList<int> &selectedRows) const;
    // Every song leaves the player; no list line stays ticked.
    void EmptyDevice();

    SyncTotals Totals() const;
    QList<SyncPlanRecord> Plan() const;

    // Carries the plan out and writes the list file. Cancelled between
    // songs, it stops there; the list file then names what the player holds.
    SyncResult Synchronize(const ExportProgress &progress = {});

signals:
    // The check list's lines or ticks changed.
    void listsChanged();

private:
    bool ReadInfoFile(const ExportProgress &progress);
    bool ScanFolder(const QString &folder, const ExportProgress &progress);
    bool AddLibraryLists();
    int AddList(const QString &name, const QStringList &songs, SyncListKind kind, bool allowDuplicate);
    bool LoadListSongs(int index, bool withProgress, const ExportProgress &progress);
    void RemoveListSongs(int index);
    void MarkRows(QList<int> rows, bool remove);
    void Reset();

    // The sync's passes (DeviceSyncPasses.cpp).
    bool DeletePass(QList<SyncPlanRecord> &plan, SyncResult &result, const ExportProgress &progress);
    bool CopyPass(QList<SyncPlanRecord> &plan, SyncResult &result, const ExportProgress &progress);
    // stage: what the list file names at that moment of the sync (see
    // DeviceSyncPasses.cpp).
    bool WriteInfo(const QList<SyncPlanRecord> &plan, SyncResult &result, int stage);
    QString NumberedTarget(const QString &fileName, int n) const;

    DeviceRoot m_root;
    QString m_deviceName;
    QString m_lastSync;
    qint64 m_deviceSize = 0;
    qint64 m_slack = 0;
    bool m_createPaths = true;
    bool m_numbers = false;
    QList<QPair<QString, QStringList>> m_libraryLists;
    TPlayListSync m_lists;
    QList<bool> m_lineTicks;
    TPlayList m_songs;
};

} // namespace wc
