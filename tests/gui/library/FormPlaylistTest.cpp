// The playlist manager: switching lists saves what changed, the day's record
// list and locked lists are protected, lists are made, copied, renamed and
// deleted (with a backup), songs move between lists by dragging onto a name,
// and a song filed meanwhile joins the member's unsaved changes.
#include "gui/library/FormPlaylist.h"
#include "gui/base/AppFixture.h"
#include "gui/library/PlayListModel.h"
#include "gui/library/PlaylistNameBox.h"
#include "gui/library/StringPlayList.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"

#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

using namespace wc;

namespace {

class FormPlaylistTest : public test::AppTest {
protected:
    // Paths are built by appending a name straight to this folder, so it is expected to end with a
    // separator.
    QString listDir() { return settings().PlaylistDir(); }

    // A list file in the playlist folder naming songs "Band - <song>.mp3".
    QString writeList(const QString &name, const QStringList &songs)
    {
        QByteArray lines;
        for (const QString &song : songs)
            lines += test::WriteMp3(file("music/Band - " + song + ".mp3"), 60).toUtf8() + "\r\n";
        // The upper-case ".M3U" extension is what the form's other checks, such as the backup and
        // deletion ones, look for.
        const QString path = listDir() + name + ".M3U";
        writeFile(path, lines);
        return path;
    }

    // Reads the list straight from disk, apart from the form, so a test can tell what was saved
    // from what only sits in the view.
    static QStringList titlesIn(const QString &listFile)
    {
        TPlayList list;
        // Duplicate titles are allowed here so the read-back is not narrowed by that option.
        list.AllowDuplicateTitles = true;
        list.LoadFromFile(listFile);
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.SelectEntry(i)->Title;
        return out;
    }

    // Reads the form's in-memory list, which can hold changes that are not yet saved.
    static QStringList titles(TFormPlaylist &form)
    {
        TPlayList &list = *form.PlayListCtrl()->Playlist();
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.SelectEntry(i)->Title;
        return out;
    }

    static QStringList names(TFormPlaylist &form)
    {
        QStringList out;
        for (int row = 0; row < form.CurrentListBox()->count(); ++row)
            out << form.CurrentListBox()->item(row)->text();
        return out;
    }

    static void click(TFormPlaylist &form, const QString &name)
    {
        // Changing the current row goes the same way as a member's click, including whatever the
        // form does on leaving the previous list.
        form.CurrentListBox()->setCurrentRow(form.CurrentListBox()->RowOf(name));
    }

    // Drags data over the name and drops it there, as the desktop does: the
    // widget that takes the entering drag gets the moves and the drop.
    static bool dropOnName(TFormPlaylist &form, QMimeData *dragged, const QString &name)
    {
        // The events only borrow the mime data, so the unique_ptr owns it and frees it on both
        // return paths.
        const std::unique_ptr<QMimeData> data(dragged);
        TPlaylistNameBox *box = form.CurrentListBox();
        const QPoint point = box->visualItemRect(box->item(box->RowOf(name))).center();
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &enter);
        // As on the desktop, a refused entering drag gets no drop, so the helper reports false
        // without sending one.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &drop);
        return drop.isAccepted();
    }

    static QMimeData *draggedName(TFormPlaylist &form, const QString &name)
    {
        TPlaylistNameBox *box = form.CurrentListBox();
        QListWidgetItem *item = box->item(box->RowOf(name));
        // Asks the name box's own model for the payload of that one item, which is what dragging
        // the name would carry.
        return box->model()->mimeData({box->indexFromItem(item)});
    }

    static QMimeData *draggedSongs(TFormPlaylist &form, const QList<int> &lines)
    {
        QModelIndexList indexes;
        for (int line : lines)
            indexes << form.PlayListCtrl()->Model()->index(line);
        // Builds the payload from the view's model for the given lines, as dragging those songs
        // would.
        return form.PlayListCtrl()->Model()->mimeData(indexes);
    }
};

TEST_F(FormPlaylistTest, SwitchingListsSavesChangesAndCancelGoesBackToTheFile)
{
    writeList("Jazz", {"J1", "J2"});
    const QString rock = writeList("Rock", {"A", "B", "C"});
    TFormPlaylist form;
    form.resize(800, 500);
    form.show();
    EXPECT_EQ(names(form), QStringList({"Jazz", "Rock"}));
    click(form, "Rock");
    ASSERT_EQ(titles(form), QStringList({"A", "B", "C"}));

    TStringPlayList &view = *form.PlayListCtrl();
    view.SelectLines({2});
    ASSERT_TRUE(view.DropOn(0));
    EXPECT_EQ(titles(form), QStringList({"C", "A", "B"}));
    EXPECT_EQ(titlesIn(rock), QStringList({"A", "B", "C"})) << "nothing is written before the member leaves the list";
    click(form, "Jazz");
    EXPECT_EQ(titlesIn(rock), QStringList({"C", "A", "B"})) << "leaving a changed list writes it";
    // `boxes` collects every message box the fixture answered, so staying empty means the save on
    // leaving asked nothing.
    EXPECT_TRUE(boxes.isEmpty()) << "without a question";

    click(form, "Rock");
    view.SelectLines({0});
    ASSERT_TRUE(view.DropOn(2));
    answer = QMessageBox::No;
    // With No the reordered view stays; with Yes the list is read back from the file, which holds
    // C,A,B from the save on leaving.
    form.Cancel();
    EXPECT_EQ(titles(form), QStringList({"A", "B", "C"})) << "No keeps the changes";
    answer = QMessageBox::Yes;
    form.Cancel();
    EXPECT_EQ(titles(form), QStringList({"C", "A", "B"}));
    EXPECT_FALSE(view.Playlist()->Modified);
}

TEST_F(FormPlaylistTest, TheRecordListAndLockedListsAreProtected)
{
    writeList("Aufnahmen Dec (14) 2026", {"R1", "R2"});
    writeList("Mine", {"M1", "M2"});
    TFormPlaylist form;
    // The record-list name is set before selecting it, so the form treats that list as protected
    // when it becomes current.
    form.SetRecordPlaylistName("Aufnahmen Dec (14) 2026");
    const auto bold = [&form](const QString &name) {
        return form.CurrentListBox()->item(form.CurrentListBox()->RowOf(name))->font().bold();
    };
    form.SelectList("Aufnahmen Dec (14) 2026");
    EXPECT_TRUE(form.IsProtected());
    EXPECT_TRUE(bold("Aufnahmen Dec (14) 2026"));
    EXPECT_FALSE(form.Action("ActionDelete")->isEnabled());
    EXPECT_FALSE(form.Action("ActionRename")->isEnabled());
    EXPECT_TRUE(form.Action("ActionCopy")->isEnabled());
    form.PlayListCtrl()->SelectLines({1});
    // `DropOn` reports false because the move is refused, and the order stays R1,R2.
    EXPECT_FALSE(form.PlayListCtrl()->DropOn(0)) << "the record list is not reordered";

    form.SelectList("Mine");
    EXPECT_FALSE(form.IsProtected());
    EXPECT_FALSE(bold("Mine"));
    // `Protect` toggles the lock; locking writes the name as a CRLF-ended line to the lock file.
    form.Protect();
    EXPECT_TRUE(form.IsProtected());
    EXPECT_TRUE(bold("Mine"));
    EXPECT_EQ(test::TempDir::read(settings().LockFile()), QByteArray("Mine\r\n"));
    form.DeleteList();
    EXPECT_TRUE(QFile::exists(listDir() + "Mine.M3U")) << "a locked list is not deleted";
    form.Protect();
    EXPECT_FALSE(form.IsProtected());
    // The count covers every box since the test began, including any shown by `DeleteList`.
    EXPECT_EQ(boxes.size(), 2) << "locking and unlocking each ask";
}

TEST_F(FormPlaylistTest, DroppingAListOrSongsOnANameAppendsWhatTheTargetLacks)
{
    const QString target = writeList("Target", {"B"});
    writeList("Source", {"A", "B", "C"});
    writeList("Aufnahmen Dec (14) 2026", {"R"});
    TFormPlaylist form;
    form.resize(800, 500);
    form.show();
    form.SetRecordPlaylistName("Aufnahmen Dec (14) 2026");
    form.SelectList("Source");

    // Dropping the Source name onto Target adds A and C after the B it already had, keeping
    // Source's order.
    EXPECT_TRUE(dropOnName(form, draggedName(form, "Source"), "Target"));
    EXPECT_EQ(titlesIn(target), QStringList({"B", "A", "C"})) << "only the songs it lacked, after a question";
    EXPECT_EQ(boxes.size(), 1);

    // The Target file is emptied on disk so the next drop's result is seen alone.
    writeFile(target, "");
    form.PlayListCtrl()->SelectLines({0, 2});
    EXPECT_TRUE(dropOnName(form, draggedSongs(form, {0, 2}), "Target"));
    EXPECT_EQ(titlesIn(target), QStringList({"A", "C"})) << "the selected songs, without a question";
    EXPECT_EQ(boxes.size(), 1);

    EXPECT_FALSE(dropOnName(form, draggedSongs(form, {0}), "Aufnahmen Dec (14) 2026")) << "not onto a protected list";
    EXPECT_FALSE(dropOnName(form, draggedSongs(form, {0}), "Source")) << "not onto the list itself";
    // A second view loads the same list, so its payload has the same format but comes from outside
    // this window.
    TStringPlayList stranger;
    stranger.LoadList(listDir() + "Target.M3U");
    EXPECT_FALSE(dropOnName(form, stranger.Model()->mimeData({stranger.Model()->index(0)}), "Target"))
        << "songs of another view are not this window's";
    // None of the refused drops touched the record list's file.
    EXPECT_EQ(titlesIn(listDir() + "Aufnahmen Dec (14) 2026.M3U"), QStringList({"R"}));
}

TEST_F(FormPlaylistTest, NewCopyRenameAndDeleteKeepNamesApartAndABackup)
{
    writeList("Rock", {"A"});
    writeList("Zappa", {"Z"});
    TFormPlaylist form;
    // Replaces the new-list dialog: it answers "rock", which clashes with "Rock" ignoring case, so
    // the list is stored as "Rock 1" and the names stay sorted.
    form.AskNewPlaylist = [this](QWidget *, QString &name, TPlayList &songs) {
        name = "rock";
        songs.AddFile(test::WriteMp3(file("music/Band - New.mp3"), 30));
        return true;
    };
    form.NewList();
    EXPECT_EQ(names(form), QStringList({"Rock", "Rock 1", "Zappa"}));
    EXPECT_EQ(form.CurrentListBox()->CurrentName(), "Rock 1");
    EXPECT_EQ(titles(form), QStringList({"New"}));

    // An existing name is refused and asked again; Cancel changes nothing.
    QStringList typed {"zappa", "Jazz"};
    // Each box is recorded as "kind:text"; input boxes take the next typed name and get Cancel
    // once none are left.
    SetMessageBoxResponder([&](const MessageBoxRequest &request) {
        boxes << request.kind + ':' + request.text;
        if (request.kind == "input") {
            if (typed.isEmpty())
                return int(QMessageBox::Cancel);
            *request.value = typed.takeFirst();
        }
        return int(QMessageBox::Ok);
    });
    // "zappa" clashes with the existing "Zappa", so an error shows and the name is asked again;
    // "Jazz" is then accepted and sorts first.
    form.RenameList();
    EXPECT_EQ(names(form), QStringList({"Jazz", "Rock", "Zappa"}));
    EXPECT_EQ(form.CurrentListBox()->CurrentName(), "Jazz");
    EXPECT_TRUE(boxes.filter("error:").first().contains("Zappa")) << boxes.join('|').toStdString();
    // The copy's name box finds `typed` empty and gets Cancel.
    form.CopyList();
    EXPECT_EQ(names(form), QStringList({"Jazz", "Rock", "Zappa"})) << "Cancel copies nothing";

    // Deleting the last list leaves the one before it; a copy stays behind.
    form.SelectList("Zappa");
    answer = QMessageBox::Yes;
    // From here on, every box gets `answer`, so the delete confirmation is Yes.
    SetMessageBoxResponder([this](const MessageBoxRequest &) { return answer; });
    // Zappa is the last name, so after deleting it the one before it, Rock, becomes current and
    // its song is shown.
    form.DeleteList();
    EXPECT_EQ(names(form), QStringList({"Jazz", "Rock"}));
    EXPECT_EQ(form.CurrentListBox()->CurrentName(), "Rock");
    EXPECT_EQ(titles(form), QStringList({"A"}));
    // Deletion leaves a copy of the list file in the backup folder.
    EXPECT_EQ(titlesIn(settings().BackupFolder() + "/Zappa.M3U"), QStringList({"Z"}));
}

TEST_F(FormPlaylistTest, AFiledSongJoinsTheMembersUnsavedChanges)
{
    const QString day = writeList("Day", {"A", "B", "C"});
    TFormPlaylist form;
    form.SelectList("Day");
    TStringPlayList &view = *form.PlayListCtrl();
    view.SelectLines({0});
    // The form is never shown, so the focus-dependent enabling does not happen and the action is
    // enabled by hand.
    view.Action("ActionRemoveMP3")->setEnabled(true);
    view.Action("ActionRemoveMP3")->trigger();
    ASSERT_TRUE(view.Playlist()->Modified);

    // The recorder files a song into the list's file meanwhile.
    TPlayList onDisk;
    onDisk.LoadFromFile(day);
    onDisk.AddFile(test::WriteMp3(file("music/Band - D.mp3"), 100));
    ASSERT_TRUE(onDisk.SaveToFile(day));
    form.ReloadList("Day", true);
    EXPECT_EQ(titles(form), QStringList({"B", "C", "D"})) << "the removal stays, the new song shows";
    EXPECT_EQ(view.SelectedLines(), QList<int>({2})) << "the new song is selected";
    form.Save();
    EXPECT_EQ(titlesIn(day), QStringList({"B", "C", "D"}));

    // Without changes of the member's, the list is simply read again.
    onDisk.LoadFromFile(day);
    onDisk.AddFile(test::WriteMp3(file("music/Band - E.mp3"), 100));
    ASSERT_TRUE(onDisk.SaveToFile(day));
    // A reload for another list's name must leave the view untouched, even though the Day file now
    // has E.
    form.ReloadList("Other", true);
    EXPECT_EQ(titles(form), QStringList({"B", "C", "D"})) << "another list's name leaves the view alone";
    // After `Save` left nothing unsaved, this call reads the file again, so E appears.
    form.ReloadList("Day", false);
    EXPECT_EQ(titles(form), QStringList({"B", "C", "D", "E"}));
}

TEST_F(FormPlaylistTest, EachPageListsItsOwnFolder)
{
    writeList("Mine", {"A"});
    // Lists under the Export subfolder belong to the export page, not to the first page.
    writeFile(listDir() + "Export/Stick.M3U", "");
    TFormPlaylist form;
    EXPECT_EQ(names(form), QStringList({"Mine"}));
    form.SetCurrentPage(TFormPlaylist::PageExport);
    EXPECT_EQ(names(form), QStringList({"Stick"}));
    EXPECT_EQ(form.CurrentListPath(), listDir() + "Export/Stick.M3U");
    // The history page finds no lists here, so it has no current path and the view is emptied.
    form.SetCurrentPage(TFormPlaylist::PageHistory);
    EXPECT_TRUE(names(form).isEmpty());
    EXPECT_TRUE(form.CurrentListPath().isEmpty());
    EXPECT_EQ(form.PlayListCtrl()->Playlist()->Count(), 0);
}

TEST_F(FormPlaylistTest, TheWindowSpeaksTheChosenLanguage)
{
    TFormPlaylist form;
    settings().SetLanguage(1);
    // Language 1 gives the English texts asserted below and 0 the German ones, each applied to the
    // built window by `Translate`.
    form.Translate();
    EXPECT_EQ(form.windowTitle(), "Playlists");
    EXPECT_EQ(form.findChild<QTabWidget *>("Notebook")->tabText(0), "My playlists");
    EXPECT_EQ(form.Action("ActionNew")->text(), "create new playlist");
    EXPECT_EQ(form.findChild<QLineEdit *>("EditFilter")->placeholderText(), "Filter by artist or title (Ctrl+F)");
    settings().SetLanguage(0);
    form.Translate();
    EXPECT_EQ(form.Action("ActionNew")->text(), "eine neue Liste erzeugen");
    EXPECT_EQ(form.findChild<QTabWidget *>("Notebook")->tabText(1), "aus Export");
}

} // namespace
