// The sync window over a folder standing in for the player: reading it, the
// check list, removing and restoring songs and lists (asked first), the
// totals, the sync itself, a cancel during it, and a player too small.
#include "gui/export/FormDialogExportSync.h"
#include "gui/export/ExportWindowFixture.h"

#include "export/SyncPlaylistModel.h"
#include "gui/library/StringPlayList.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>

using namespace wc;
using wc::test::CancelWhen;

namespace {

// Tests TFormDialogExportSync against a temporary folder that SetDevice takes as the player's
// root. Prepare fills that folder and a library list and fixes the free-space probe, so each test
// starts from the same player. Lines and Shown turn the list check box and the song view into
// strings, so a whole state is compared in one assertion. The logged message boxes in `boxes` and
// the scripted `answer` carry the window's questions out and the test's replies in. SetDevice has
// to succeed before ReadDevice, show() or Synchronize.
class ExportSyncTest : public test::ExportWindowTest {
protected:
    // A player holding a.mp3 on top and Rock/b.MP3, no list file yet, and
    // the library list Party of two songs.
    void Prepare(TFormDialogExportSync &dialog)
    {
        OnDevice("X - a.mp3");
        OnDevice("Rock/Y - b.MP3");
        TPlayList party;
        Songs(party, {"Artist - Song", "Other - Tune"});
        dialog.SetLibraryList(party, "Party");
        // Everything after this needs a root, so a failed SetDevice ends the test here.
        ASSERT_TRUE(dialog.SetDevice(Device()));
        // Free space is fixed at 1 GiB (1 << 30 bytes), so the size checks do not depend on the
        // machine's disk.
        dialog.Sync().DiskFree = [] { return qint64(1) << 30; };
    }
    // Builds one string per row of the lists model: "[x]" or "[ ]" from the check state, "B" when
    // OnDeviceRole marks the list as already on the player, then the row text with the device root
    // replaced by "<root>". For example, a ticked Rock list on the player gives "[x]B Rock
    // *[<root>]*".
    QStringList Lines(TFormDialogExportSync &dialog) const
    {
        QStringList lines;
        QAbstractItemModel *model = dialog.CheckListBoxPlaylists()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            lines << QString("%1%2 %3")
                         .arg(index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "[x]" : "[ ]")
                         .arg(index.data(SyncPlaylistModel::OnDeviceRole).toBool() ? "B" : "")
                         .arg(index.data().toString().replace(Device(), "<root>"));
        }
        return lines;
    }
    // The view's songs: title, and "-" for those leaving the player.
    static QStringList Shown(TFormDialogExportSync &dialog)
    {
        QStringList shown;
        const TPlayList &songs = *dialog.StringPlayList()->Playlist();
        for (int i = 0; i < songs.Count(); ++i)
            shown << (songs.EntryAt(i)->Marked ? "-" : "") + songs.EntryAt(i)->Title;
        return shown;
    }
};

TEST_F(ExportSyncTest, ReadsThePlayerShowsItsListsAndSyncs)
{
    TFormDialogExportSync dialog;
    Prepare(dialog);
    EXPECT_EQ(dialog.EditDrive()->text(), Device());
    EXPECT_TRUE(dialog.LabelDeviceSize()->text().contains(Device()));
    dialog.show(); // the player is read once the window is up
    // Showing the window starts the read, so the test waits for three rows: the player's two lists
    // (Rock and its top folder) and the library's Party list, all ticked.
    ASSERT_TRUE(test::WaitUntil([&] { return dialog.CheckListBoxPlaylists()->model()->rowCount() == 3; }));
    EXPECT_EQ(
        Lines(dialog), (QStringList {"[x]B Rock *[<root>]*", "[x]B *[ROOT]* *[<root>]*", "[x] Party *[brimwave]*"}));
    // The player's songs come first (B, A), then the library's; the current line is the last of
    // the player's songs.
    EXPECT_EQ(Shown(dialog), (QStringList {"B", "A", "Song", "Tune"})) << Text(Shown(dialog));
    EXPECT_EQ(dialog.StringPlayList()->CurrentLine(), 1) << "the last song already on the player";
    EXPECT_TRUE(dialog.CheckBoxWithPathes()->isChecked());
    EXPECT_TRUE(dialog.EditLastSync()->text().isEmpty());
    EXPECT_EQ(dialog.LabelTitleCount()->text(), Format("TXT_TitleCount", 4));
    EXPECT_EQ(dialog.LabelDuration()->text(), Format("TXT_Duration", QString("00:04:00")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // The player's name becomes the view's caption; numbering on.
    dialog.EditName()->setText("Anna");
    // Typing a name updates the view's caption at once, through TXT_Playlistname with that name
    // and the device root.
    EXPECT_EQ(dialog.StringPlayList()->ListName(), Format("TXT_Playlistname", QString("Anna"), Device()));
    dialog.CheckBoxNumbers()->setChecked(true);
    // ActionSync syncs but keeps the window open; afterwards Synced() is true and the last-sync
    // field is filled in.
    dialog.Action("ActionSync")->trigger();
    EXPECT_TRUE(dialog.isVisible()) << "the window stays open";
    EXPECT_TRUE(dialog.Synced());
    // With numbering on, the library songs go into a folder named after the list, with a
    // four-digit running number and the artist in capitals; the songs already on the player stay
    // where they were.
    EXPECT_EQ(FilesBelow(Device()),
        (QStringList {"DeVoL.dpl", "Party/0001 - ARTIST - Song.MP3", "Party/0002 - OTHER - Tune.MP3", "Rock/Y - b.MP3",
            "X - a.mp3"}))
        << Text(FilesBelow(Device()));
    EXPECT_FALSE(dialog.EditLastSync()->text().isEmpty());
    const QByteArray list = test::TempDir::read(Device() + "/DeVoL.dpl");
    // The list file uses CRLF lines and backslash paths from the device root, one SongN entry per
    // song, and an [INFO] section that holds the player's name.
    EXPECT_TRUE(list.contains("Name=Party\r\nSong1=\\Party\\0001 - ARTIST - Song.MP3\r\n")) << list.toStdString();
    EXPECT_TRUE(list.contains("[INFO]\r\nName=Anna\r\n")) << list.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// Every change is asked first; No changes nothing.
TEST_F(ExportSyncTest, RemovingRestoringAndUntickingAskFirst)
{
    TFormDialogExportSync dialog;
    Prepare(dialog);
    // ReadDevice(false) reads synchronously, so the steps below need no waiting.
    dialog.ReadDevice(false);
    TStringPlayList &view = *dialog.StringPlayList();
    // Each step acts, sets the answer to any question it raises, and then expects exactly one box
    // (or none when the text is empty) and the view as it should be afterwards.
    struct Step {
        std::function<void()> act;
        int answer;
        QString box;
        QStringList shown;
    };
    // The steps share one window, and each starts from the state the last one left. Answering No
    // leaves the view as it was; answering Yes marks the song with "-".
    const Step steps[] = {
        {[&] {
             view.SelectLines({0});
             dialog.Action("ActionRemove")->trigger();
         },
            QMessageBox::No, "confirm:" + Format("MSG_RemoveMP3FileSingle", QString("B")), {"B", "A", "Song", "Tune"}},
        {[&] {
             view.SelectLines({0});
             dialog.Action("ActionRemove")->trigger();
         },
            QMessageBox::Yes, "confirm:" + Format("MSG_RemoveMP3FileSingle", QString("B")),
            {"-B", "A", "Song", "Tune"}},
        {[&] {
             view.SelectLines({0});
             // Adding the marked song back asks nothing and clears its mark.
             dialog.Action("ActionAdd")->trigger();
         },
            QMessageBox::Yes, "", {"B", "A", "Song", "Tune"}},
        {[&] {
             // Removing two lines asks once, with the text for several songs. Song A is on the
             // player, so it is marked; Tune exists only in the library, so it leaves the view.
             view.SelectLines({1, 3});
             dialog.Action("ActionRemove")->trigger();
         },
            QMessageBox::Yes, "confirm:" + Msg("MSG_RemoveMP3FileMulti"), {"B", "-A", "Song"}},
        {[&] { dialog.TickList(2, false); }, QMessageBox::No,
            "confirm:" + Format("MSG_RemovePlaylist", QString("Party *[brimwave]*")), {"B", "-A", "Song"}},
        {[&] { dialog.TickList(0, false); }, QMessageBox::Yes,
            "confirm:" + Format("MSG_RemovePlaylist", "Rock *[" + Device() + "]*"), {"-B", "-A", "Song"}},
        {[&] { dialog.TickList(0, true); }, QMessageBox::Yes,
            "confirm:" + Format("MSG_ReAddPlaylist", "Rock *[" + Device() + "]*"), {"B", "-A", "Song"}},
        {[&] { view.Action("ActionBtnEmptyList")->trigger(); }, QMessageBox::Yes,
            "confirm:" + Format("MSG_DoEmptyDevice", dialog.Sync().DeviceName()), {"-B", "-A"}},
    };
    // The later steps: unticking Party and answering No keeps it. Unticking Rock marks its song B,
    // and ticking it again asks with MSG_ReAddPlaylist and unmarks it. Emptying the device marks
    // every player song and drops the library's Song.
    int n = 0;
    for (const Step &step : steps) {
        // `boxes` is cleared before each step, so each step is checked only against the boxes it
        // raised.
        boxes.clear();
        answer = step.answer;
        step.act();
        EXPECT_EQ(boxes, step.box.isEmpty() ? QStringList {} : QStringList {step.box})
            << "step " << n << ": " << Text(boxes);
        EXPECT_EQ(Shown(dialog), step.shown) << "step " << n << ": " << Text(Shown(dialog));
        ++n;
    }
    // By the end all three lists are unticked.
    EXPECT_EQ(
        Lines(dialog), (QStringList {"[ ]B Rock *[<root>]*", "[ ]B *[ROOT]* *[<root>]*", "[ ] Party *[brimwave]*"}));
    // Only songs that were on the player remain, all leaving it.
    EXPECT_EQ(dialog.LabelTitleCount()->text(), Format("TXT_TitleCount", 0));
}

TEST_F(ExportSyncTest, APlayerTooSmallIsToldAndNothingPartialIsLeft)
{
    TFormDialogExportSync dialog;
    Prepare(dialog);
    // Not a byte free beyond what the file system keeps back.
    dialog.Sync().DiskFree = [&dialog] { return -dialog.Sync().Slack(); };
    // Reading alone already warns with MSG_NotEnoughSize and sets the fits image's "fits" property
    // to false.
    dialog.ReadDevice(false);
    EXPECT_EQ(boxes, QStringList {"warning:" + Format("MSG_NotEnoughSize", Device())});
    EXPECT_FALSE(dialog.findChild<QLabel *>("ImageFits")->property("fits").toBool());
    boxes.clear();
    // Synchronize refuses with the same warning; the player still holds only its own two songs,
    // and no Party folder is made.
    dialog.Synchronize();
    EXPECT_EQ(boxes, QStringList {"warning:" + Format("MSG_NotEnoughSize", Device())});
    EXPECT_EQ(FilesBelow(Device()), (QStringList {"DeVoL.dpl", "Rock/Y - b.MP3", "X - a.mp3"}))
        << Text(FilesBelow(Device()));
}

// A cancel during the copy pass: every song on the player is whole, and the
// list file names exactly the songs there.
TEST_F(ExportSyncTest, CancelDuringTheSyncLeavesAConsistentPlayer)
{
    TFormDialogExportSync dialog;
    OnDevice("X - a.mp3");
    TPlayList party;
    Songs(party, {"A - One", "A - Two", "A - Three", "A - Four", "A - Five"});
    dialog.SetLibraryList(party, "Party");
    ASSERT_TRUE(dialog.SetDevice(Device()));
    dialog.ReadDevice(false);
    // The cancel fires once two files exist in the Party folder, so it falls in the middle of
    // copying five songs.
    CancelWhen cancel([&] { return FilesBelow(Device() + "/Party").size() >= 2; }, 0);
    dialog.Synchronize();
    ASSERT_TRUE(cancel.Pressed());
    EXPECT_TRUE(dialog.LastResult().cancelled);
    const QStringList copied = FilesBelow(Device() + "/Party");
    // Fewer than five copies shows that the cancel took effect before the end.
    EXPECT_LT(copied.size(), 5) << Text(copied);
    const QString list = QString::fromUtf8(test::TempDir::read(Device() + "/DeVoL.dpl"));
    // Each copy is compared byte for byte with its library file, found from the part before the
    // first dot: a copy named "A - One.MP3" is checked against library/A - One.mp3.
    for (const QString &song : copied) {
        EXPECT_EQ(test::TempDir::read(Device() + "/Party/" + song),
            test::TempDir::read(m_dir.file("library/" + song.section('.', 0, 0) + ".mp3")))
            << song.toStdString();
        EXPECT_TRUE(list.contains("\\Party\\" + song)) << song.toStdString();
    }
    // The list file names as many Party songs as there are files, so it lists no song that was not
    // copied.
    EXPECT_EQ(list.count("\\Party\\"), copied.size()) << list.toStdString();
}

} // namespace
