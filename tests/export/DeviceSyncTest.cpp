/*
 * Tests DeviceSync end to end on a real temporary folder. SetDevice, then SetDeviceName, then
 * ReadDevice load the player, either from its DeVoL.dpl list file or by scanning its folders.
 * SetLibraryList and AddLibraryList add library lists. Synchronize deletes marked songs, copies
 * library songs into one folder per list and writes the list file. The fixture replaces the Now
 * and DiskFree function members, so the test fixes the timestamps in the list file and the free
 * space that room checks see. Each check reads back the device folder and the list file text.
 */
#include "export/DeviceSync.h"

#include "export/ExportFixture.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::ExportFixture;
using wc::test::TempDir;

namespace {

// The fixed time that Now returns; it appears as the LastSync value in the list file.
const QDateTime kNow(QDate(2024, 6, 1), QTime(9, 30));

class DeviceSyncTest : public ::testing::Test, protected ExportFixture {
protected:
    DeviceSyncTest()
    {
        m_sync.Now = [] { return kNow; };
        // DiskFree reads m_free each time it is called, so a test can shrink free space after Open
        // and before Totals or Synchronize.
        m_sync.DiskFree = [this] { return m_free; };
    }
    // With forceRescan true, ReadDevice scans the folders even when a list file exists; the link
    // test relies on this.
    void Open(bool forceRescan = false)
    {
        ASSERT_TRUE(m_sync.SetDevice(Device()));
        m_sync.SetDeviceName("Anna");
        ASSERT_TRUE(m_sync.ReadDevice(forceRescan));
    }
    QStringList ListNames() const
    {
        QStringList names;
        for (int i = 0; i < m_sync.Lists().Count(); ++i)
            names << m_sync.Lists().Name(i);
        return names;
    }
    // Returns the first row whose file name matches, or -1. Names can repeat across folders, so
    // each test looks up only names that are unique within it.
    int RowOf(const QString &fileName)
    {
        for (int i = 0; i < m_sync.Songs().Count(); ++i)
            if (m_sync.Songs().EntryAt(i)->FileName == fileName)
                return i;
        return -1;
    }
    // The list file is CRLF text with numbered [PLAYLIST-n] sections followed by one [INFO]
    // section.
    QByteArray InfoFile() const { return TempDir::read(Device() + "/DeVoL.dpl"); }
    // Replaces the "<root>" placeholder with the canonical device path, because scanned list names
    // end with that path.
    QString In(const QString &text) const { return QString(text).replace("<root>", Device()); }

    DeviceSync m_sync;
    qint64 m_free = qint64(1) << 30;
};

} // namespace

TEST_F(DeviceSyncTest, APlayerWithoutListFileIsScannedDeeperFoldersFirst)
{
    OnDevice("a.mp3");
    OnDevice("Rock/b.MP3");
    OnDevice("Rock/notes.txt");
    OnDevice("A/Pop/c.MP3");
    OnDevice("B/Pop/d.MP3");
    m_sync.SetLibraryList("Party", {Song("X - Y")});
    Open();
    QStringList names = ListNames();
    ASSERT_EQ(names.size(), 4) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains(In("Rock *[<root>]*")));
    // A/Pop and B/Pop would both give the name "Pop" followed by the device path, and only one
    // list of that name is kept.
    EXPECT_EQ(names.count(In("Pop *[<root>]*")), 1) << "a second folder of the same name is dropped";
    EXPECT_EQ(names.at(2), In("*[ROOT]* *[<root>]*")) << "the top folder comes after the folders below it";
    EXPECT_EQ(names.at(3), "Party *[brimwave]*");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(m_sync.LineTicked(i));
        // The three scanned lists are of kind OnDevice and come before the library list; every
        // line starts ticked.
        EXPECT_EQ(m_sync.Lists().Kind(i), i < 3 ? SyncListKind::OnDevice : SyncListKind::Library);
    }
    EXPECT_EQ(m_sync.Songs().Count(), 4);
    EXPECT_TRUE(m_sync.CreatePaths());
    // No sync has run yet, so LastSync is empty.
    EXPECT_EQ(m_sync.LastSync(), "");
}

TEST_F(DeviceSyncTest, LibrarySongsGoIntoTheirListsFolderAndTheListFileNamesThem)
{
    OnDevice("Rock/A - B.MP3");
    m_sync.SetLibraryList("Party", {Song("X - Y"), Song("AC_DC - Back")});
    Open();
    const SyncResult result = m_sync.Synchronize();
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.copied, 2);
    EXPECT_TRUE(QFile::exists(Device() + "/Party/X - Y.MP3"));
    // The library list comes first and the player's Rock list second. Songs are stored as
    // backslash paths below the root with an upper-case extension, and the library file AC_DC -
    // Back is stored as AC DC - Back. Numbers=F because numbering was never switched on.
    EXPECT_EQ(Text(InfoFile()),
        Text("[PLAYLIST-1]\r\nName=Party\r\nSong1=\\Party\\X - Y.MP3\r\nSong2=\\Party\\AC DC - Back.MP3\r\n"
             "Count=2\r\n[PLAYLIST-2]\r\nName=Rock\r\nSong1=\\Rock\\A - B.MP3\r\nCount=1\r\n"
             "[INFO]\r\nName=Anna\r\nDevice=\r\nLastSync=01.06.2024 09:30\r\nCreatePath=T\r\n"
             "Numbers=F\r\nPlaylistCount=2\r\n"));
    EXPECT_EQ(m_sync.LastSync(), "01.06.2024 09:30");

    // Read again, the player shows the lists of its list file.
    DeviceSync again;
    // A fresh DeviceSync with no library lists reads the list file that was just written, so the
    // list names, the device name and LastSync come back from it.
    ASSERT_TRUE(again.SetDevice(Device()));
    ASSERT_TRUE(again.ReadDevice(false));
    ASSERT_EQ(again.Lists().Count(), 2);
    EXPECT_EQ(again.Lists().Name(0), In("Party *[<root>]*"));
    EXPECT_EQ(again.DeviceName(), "Anna");
    EXPECT_EQ(again.LastSync(), "01.06.2024 09:30");
}

// A copy killed on an earlier day left its hidden temporary file; one
// written a moment ago may be another program's copy under way.
TEST_F(DeviceSyncTest, LeftoversOfKilledCopiesGoFromTheFoldersItCopiesInto)
{
    OnDevice("Party/.wc-copy-00000000000000aa.tmp");
    OnDevice("Party/.wc-copy-00000000000000bb.tmp");
    OnDevice("Party/.notes.tmp");
    OnDevice("Rock/.wc-copy-00000000000000cc.tmp");
    // Backdating these three files by an hour makes them old enough to count as leftovers, while
    // bb keeps its fresh time.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *name :
        {"Party/.wc-copy-00000000000000aa.tmp", "Party/.notes.tmp", "Rock/.wc-copy-00000000000000cc.tmp"}) {
        QFile file(Device() + "/" + name);
        // The file is opened first because setFileTime works only on an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    m_sync.SetLibraryList("Party", {Song("X - Y")});
    Open();
    EXPECT_EQ(m_sync.Synchronize().copied, 1);
    EXPECT_FALSE(QFile::exists(Device() + "/Party/.wc-copy-00000000000000aa.tmp"));
    EXPECT_TRUE(QFile::exists(Device() + "/Party/.wc-copy-00000000000000bb.tmp")) << "written to a moment ago";
    EXPECT_TRUE(QFile::exists(Device() + "/Party/.notes.tmp")) << "not ours";
    EXPECT_TRUE(QFile::exists(Device() + "/Rock/.wc-copy-00000000000000cc.tmp")) << "nothing was copied there";
}

TEST_F(DeviceSyncTest, NumbersCountTheCopiesAndNamesAreFatSafe)
{
    // The list name keeps its colon and slash inside the list file, but its folder becomes Mix_
    // 1_2.
    m_sync.SetLibraryList("Mix: 1/2", {Song("X - Y"), Song("Q - R")});
    Open();
    m_sync.SetNumbers(true);
    // Retitling row 1 renames its copy; numbered names take a four-digit prefix counted from 0001
    // in copy order.
    m_sync.Songs().Select(1);
    m_sync.Songs().SetTitle("What? \"Yes\" <No>");
    const SyncResult result = m_sync.Synchronize();
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(Text(FilesBelow(Device())),
        Text(QStringList({"DeVoL.dpl", "Mix_ 1_2/0001 - X - Y.MP3", "Mix_ 1_2/0002 - Q - What_ _Yes_ _No_.MP3"})));
    EXPECT_TRUE(InfoFile().contains("Name=Mix: 1/2\r\nSong1=\\Mix_ 1_2\\0001 - X - Y.MP3\r\n"));
    EXPECT_TRUE(InfoFile().contains("Numbers=T\r\n"));
}

TEST_F(DeviceSyncTest, RemovedSongsLeaveThePlayerAndEmptyFoldersGo)
{
    OnDevice("Rock/A - B.MP3");
    OnDevice("Pop/C - D.MP3");
    OnDevice("Pop/E - F.MP3");
    Open();
    // RemoveSongs marks rows. Totals then counts only the unmarked song, and Synchronize deletes
    // the two marked files and the Rock folder they leave empty.
    m_sync.RemoveSongs({RowOf("A - B.MP3"), RowOf("C - D.MP3")});
    const SyncTotals totals = m_sync.Totals();
    EXPECT_EQ(totals.songs, 1);
    const SyncResult result = m_sync.Synchronize();
    EXPECT_EQ(result.deleted, 2);
    EXPECT_EQ(Text(FilesBelow(Device())), Text(QStringList({"DeVoL.dpl", "Pop/E - F.MP3"})));
    // Pop is the only list left, so it becomes PLAYLIST-1.
    EXPECT_TRUE(InfoFile().startsWith("[PLAYLIST-1]\r\nName=Pop\r\nSong1=\\Pop\\E - F.MP3\r\nCount=1\r\n"));
}

// Without folders every song goes to the top folder; a kept song whose
// name is taken there stays where it is and is listed there.
TEST_F(DeviceSyncTest, AKeptSongThatCannotMoveIsNeverDeleted)
{
    OnDevice("A - B.MP3");
    OnDevice("Rock/A - B.MP3");
    OnDevice("Rock/C - D.MP3");
    Open();
    // Rock/C - D moves up to the top folder. Rock/A - B would collide with the top-level A - B, so
    // it is counted as moveFailed, stays in Rock and is still listed from there.
    m_sync.SetCreatePaths(false);
    const SyncResult result = m_sync.Synchronize();
    EXPECT_EQ(result.moved, 1);
    EXPECT_EQ(result.moveFailed, 1);
    EXPECT_EQ(Text(FilesBelow(Device())), Text(QStringList({"A - B.MP3", "C - D.MP3", "DeVoL.dpl", "Rock/A - B.MP3"})));
    const QByteArray info = InfoFile();
    EXPECT_TRUE(info.startsWith("[PLAYLIST-1]\r\nName=*[ROOT]*\r\n"));
    EXPECT_TRUE(info.contains("=\\Rock\\A - B.MP3\r\n"));
    EXPECT_TRUE(info.contains("=\\C - D.MP3\r\n"));
    EXPECT_TRUE(info.contains("PlaylistCount=1\r\n"));
}

TEST_F(DeviceSyncTest, NothingOutsideThePlayerIsTouched)
{
    const QString precious = Song("Only - Copy");
    // A link inside the player points at the library, and the list file names the library song
    // once through ".." and once through that link.
    QFile::link(Folder("library"), Device() + "/link");
    QFile out(Device() + "/DeVoL.dpl");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[PLAYLIST-1]\r\nName=Evil\r\nSong1=\\..\\library\\Only - Copy.mp3\r\nSong2=\\link\\Only - Copy.mp3\r\n"
              "Count=2\r\n[INFO]\r\nPlaylistCount=1\r\n");
    out.close();
    Open();
    EXPECT_EQ(m_sync.Songs().Count(), 0) << "paths leaving the player are none of its songs";
    Open(true);
    EXPECT_EQ(m_sync.Songs().Count(), 0) << "the scan does not follow links";
    // EmptyDevice marks everything for removal, so Synchronize would delete any song it wrongly
    // believed was on the player.
    m_sync.EmptyDevice();
    m_sync.Synchronize();
    EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(DeviceSyncTest, AFullPlayerGetsWhatFitsAndAListThatMatches)
{
    ASSERT_TRUE(m_sync.SetDevice(Device()));
    QStringList songs {Song("X - Y"), Song("Q - R")};
    for (const QString &song : songs)
        QFile(song).resize(m_sync.Slack() + 1); // more than the slack the size tests allow
    m_sync.SetLibraryList("Party", songs);
    Open();
    // Free space drops to zero only after Open, so only Totals and Synchronize see it.
    m_free = 0;
    EXPECT_FALSE(m_sync.Totals().Fits());
    const SyncResult result = m_sync.Synchronize();
    EXPECT_EQ(result.noRoom, 2);
    EXPECT_EQ(result.copied, 0);
    EXPECT_EQ(Text(FilesBelow(Device())), Text(QStringList {"DeVoL.dpl"}));
    // The Party list is still written, with no songs, so the list file matches what the player
    // holds.
    EXPECT_TRUE(InfoFile().startsWith("[PLAYLIST-1]\r\nName=Party\r\n[INFO]\r\n"));
}

TEST_F(DeviceSyncTest, ACancelledSyncListsWhatThePlayerHolds)
{
    OnDevice("Rock/A - B.MP3");
    m_sync.SetLibraryList("Party", {Song("X - Y"), Song("Q - R"), Song("S - T")});
    Open();
    m_sync.RemoveSongs({RowOf("A - B.MP3")});
    int polls = 0;
    ExportProgress progress;
    // Delete pass: 4 records, then the copy pass stops after the first copy.
    progress.Cancelled = [&polls] { return ++polls > 5; };
    // Cancelled is polled during both the delete pass and the copy pass, so the count of polls
    // decides where the sync stops.
    const SyncResult result = m_sync.Synchronize(progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.copied, 1);
    EXPECT_EQ(Text(FilesBelow(Device())), Text(QStringList({"DeVoL.dpl", "Party/X - Y.MP3"})));
    // Even after a cancel the list file is written, and it lists only X - Y, the one song actually
    // copied.
    EXPECT_TRUE(InfoFile().startsWith("[PLAYLIST-1]\r\nName=Party\r\nSong1=\\Party\\X - Y.MP3\r\nCount=1\r\n[INFO]"));
}

TEST_F(DeviceSyncTest, TotalsCountSlackRemovalsAndCopies)
{
    OnDevice("Rock/A - B.MP3", 60);
    OnDevice("Rock/C - D.MP3", 120);
    m_sync.SetLibraryList("Party", {Song("X - Y", 30)});
    Open();
    m_free = 5000;
    m_sync.RemoveSongs({RowOf("A - B.MP3")});
    // The test expects row 0's file length to match both the removed A - B and the copied X - Y.
    const qint64 songBytes = m_sync.Songs().EntryAt(0)->FileLength;
    const SyncTotals totals = m_sync.Totals();
    EXPECT_EQ(totals.songs, 2);
    EXPECT_EQ(totals.seconds,
        m_sync.Songs().EntryAt(RowOf("C - D.MP3"))->DurationSeconds() + m_sync.Songs().EntryAt(2)->DurationSeconds());
    // C - D plays 120 seconds and X - Y plays 30, so the sum is about 150.
    EXPECT_GT(totals.seconds, 140);
    EXPECT_EQ(totals.removeBytes, songBytes);
    EXPECT_EQ(totals.copyBytes, songBytes);
    // Slack is 2.5 percent of the device size divided by 1024, rounded; a device size of 1,024,000
    // gives 1,024,000 × 0.025 / 1024 = 25.
    EXPECT_EQ(m_sync.Slack(), std::llround(double(m_sync.DeviceSize()) * 0.025 / 1024));
    // Because removeBytes equals copyBytes, the expected free space after sync is just the
    // reported 5000 plus the slack.
    EXPECT_EQ(totals.freeAfterSync, 5000 + m_sync.Slack());
    EXPECT_EQ(totals.usedAfterSync, m_sync.DeviceSize() - totals.freeAfterSync);
}

TEST_F(DeviceSyncTest, UntickingAndTickingLists)
{
    OnDevice("Rock/A - B.MP3");
    m_sync.SetLibraryList("Party", {Song("X - Y")});
    Open();
    ASSERT_EQ(m_sync.Songs().Count(), 2);
    // Unticking a player list marks its songs for removal, while unticking a library list takes
    // its songs out of the song list.
    m_sync.TickList(0, false);
    EXPECT_TRUE(m_sync.Songs().EntryAt(0)->Marked) << "a player's list is marked for removal";
    m_sync.TickList(1, false);
    EXPECT_EQ(m_sync.Songs().Count(), 1) << "a library list leaves the song list";
    m_sync.TickList(0, true);
    m_sync.TickList(1, true);
    ASSERT_EQ(m_sync.Songs().Count(), 2);
    EXPECT_FALSE(m_sync.Songs().EntryAt(0)->Marked);
    // When a library list is ticked back, its song returns highlighted.
    EXPECT_TRUE(m_sync.Songs().EntryAt(1)->Highlighted);
    EXPECT_TRUE(m_sync.Lists().Ticked(0) && m_sync.LineTicked(1));

    // EmptyDevice drops the library song, marks the player song and unticks both lines, while
    // Lists().Ticked keeps its earlier state.
    m_sync.EmptyDevice();
    EXPECT_EQ(m_sync.Songs().Count(), 1);
    EXPECT_TRUE(m_sync.Songs().EntryAt(0)->Marked);
    EXPECT_FALSE(m_sync.LineTicked(0) || m_sync.LineTicked(1));
    EXPECT_TRUE(m_sync.Lists().Ticked(0)) << "emptying changes the lines only";
}

TEST_F(DeviceSyncTest, RemoveAndRestoreAreOfferedAsTheSelectionAllows)
{
    OnDevice("A - B.MP3");
    Open();
    // With no selection, remove is offered. Once RemoveSongs marks row 0, restore is offered for
    // that row and remove is not.
    EXPECT_TRUE(m_sync.CanRemove({}));
    EXPECT_FALSE(m_sync.CanRestore({})) << "one song and no selection";
    EXPECT_FALSE(m_sync.CanRestore({0}));
    m_sync.RemoveSongs({0});
    EXPECT_TRUE(m_sync.CanRestore({0}));
    EXPECT_FALSE(m_sync.CanRemove({0}));
    m_sync.RestoreSongs({0});
    EXPECT_FALSE(m_sync.Songs().EntryAt(0)->Marked);
}

TEST_F(DeviceSyncTest, ThePlanBringsEachListTogether)
{
    OnDevice("Rock/A - B.MP3");
    m_sync.SetLibraryList("rock", {Song("X - Y")});
    m_sync.AddLibraryList("Party", {Song("Q - R")});
    Open();
    const QList<SyncPlanRecord> plan = m_sync.Plan();
    ASSERT_EQ(plan.size(), 3);
    // Each plan name ends in the list's position in Lists(), padded to four columns between
    // asterisks. The player's Rock is 0, and the library lists follow in the order added. The plan
    // orders the records Party, Rock, rock.
    EXPECT_EQ(plan.at(0).Name, "Party *   2*");
    EXPECT_EQ(plan.at(1).Name, "Rock *   0*");
    EXPECT_EQ(plan.at(2).Name, "rock *   1*");
    EXPECT_TRUE(plan.at(2).DoCopy);
    // The library list's lower-case name becomes the folder of its copy.
    EXPECT_EQ(plan.at(2).FileName, "\\rock\\X - Y.MP3");
    EXPECT_EQ(plan.at(1).FileSize, m_sync.Songs().EntryAt(0)->FileLength);
}
