// The playlist view: line styles (partial recordings marked, with the reason
// in the hint), loading and emptying, removing and deleting songs, dragging,
// and the commands an owner offers.
#include "gui/library/StringPlayList.h"
#include "gui/base/AppFixture.h"
#include "gui/library/FormPlaylist.h"
#include "gui/library/PlayListBox.h"
#include "gui/library/PlayListModel.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace wc;

namespace {

class StringPlayListTest : public test::AppTest {
protected:
    // Songs "Band - A.mp3", ... in a folder, and a playlist file naming them.
    QString writeList(const QString &name, const QStringList &songs)
    {
        QByteArray lines;
        for (const QString &song : songs) {
            const QString path = file("music/Band - " + song + ".mp3");
            test::WriteMp3(path, 96); // a whole number of frames: 96 s
            lines += path.toUtf8() + "\r\n";
        }
        QFile list(file(name));
        // The lines are absolute song paths ended by CRLF; the QFile is closed, and its data
        // flushed, when it is destroyed at return, before the caller reads the list.
        list.open(QIODevice::WriteOnly);
        list.write(lines);
        return file(name);
    }

    static QStringList titles(TStringPlayList &view)
    {
        QStringList out;
        for (int i = 0; i < view.Playlist()->Count(); ++i)
            out << view.Playlist()->SelectEntry(i)->Title;
        return out;
    }

    // Runs pending events so queued updates, such as the status labels, land before they are
    // checked.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(StringPlayListTest, PartialRecordingsHaveTheirOwnStyleAndSayWhy)
{
    const QString whole = test::WriteMp3(file("music/Band - Whole.mp3"), 200);
    const QString late = test::WriteMp3(file("music/Band - Late (unvollständig).mp3"), 150);
    const QString dropped = test::WriteMp3(file("music/Band - Dropped (partial).mp3"), 150);
    // Only the two partial songs get a reason written to their tags; the Gone file is listed but
    // never written, so it is missing.
    ASSERT_TRUE(WriteTags("", "", "unvollständig: tuned in late", "", "", "", late, ""));
    ASSERT_TRUE(WriteTags("", "", "partial: dropped", "", "", "", dropped, ""));
    QFile list(file("Aufnahmen.m3u"));
    list.open(QIODevice::WriteOnly);
    list.write((whole + "\n" + late + "\n" + dropped + "\n" + file("music/Band - Gone (partial).mp3") + "\n").toUtf8());
    list.close();
    settings().SetLanguage(0);

    TStringPlayList view;
    view.LoadList(file("Aufnahmen.m3u"));
    TPlayListModel &model = *view.Model();
    ASSERT_EQ(model.rowCount(), 4);
    const auto colour = [&model](int row) { return model.data(model.index(row), Qt::ForegroundRole); };
    const auto font = [&model](int row) { return model.data(model.index(row), Qt::FontRole).value<QFont>(); };
    const auto hint = [&model](int row) { return model.data(model.index(row), Qt::ToolTipRole).toString(); };
    const QColor partialColour(0xB0, 0x60, 0x10);

    EXPECT_FALSE(colour(0).isValid()) << "a whole song keeps the list's colours";
    EXPECT_FALSE(hint(0).contains("nvollständig"));
    EXPECT_EQ(colour(1).value<QBrush>().color(), partialColour);
    EXPECT_TRUE(hint(1).endsWith("\nUnvollständig: zu spät eingeschaltet")) << hint(1).toStdString();
    // Language 0 is active, yet the "partial:" mark is still recognised and its reason is shown in
    // German.
    EXPECT_EQ(colour(2).value<QBrush>().color(), partialColour) << "the English mark is read in German too";
    EXPECT_TRUE(hint(2).endsWith("\nUnvollständig: Verbindung abgebrochen")) << hint(2).toStdString();
    EXPECT_TRUE(font(3).italic()) << "a missing file is drawn as missing";
    EXPECT_FALSE(colour(3).isValid());

    settings().SetLanguage(1);
    view.Translate();
    // After switching to 1 and calling `Translate`, the same tag reason is rendered in English.
    EXPECT_TRUE(hint(1).endsWith("\nPartial: tuned in late")) << hint(1).toStdString();

    // A highlighted partial song is red, as highlighted songs are; the
    // member can switch the partial style off.
    view.Playlist()->SelectEntry(1);
    view.Playlist()->SetHighlighted(true);
    // Highlighting wins over the partial colour.
    EXPECT_EQ(colour(1).value<QBrush>().color(), QColor(255, 0, 0));
    // With the partial style off, row 2 has no colour of its own.
    model.PartialStyle.Enabled = false;
    EXPECT_FALSE(colour(2).isValid());
    view.SetShowInfo(false);
    // With info turned off, even a whole song's hint is empty.
    EXPECT_EQ(hint(0), QString());
}

TEST_F(StringPlayListTest, LoadingNamesTheListAndCountsItsSongs)
{
    TStringPlayList view;
    EXPECT_EQ(view.ListName(), settings().Text("TXT_EmptyPlayList"));
    view.LoadList(writeList("Rock.Best.m3u", {"A", "B", "C"}));
    settle();
    // "Rock.Best.m3u" is named "Rock": the name stops at the first dot.
    EXPECT_EQ(view.ListName(), "Rock");
    EXPECT_EQ(view.TitlesText(), settings().FormatText("TXT_TitleCount", 3));
    // Three 96-second songs make 288 s, shown as 00:04:48.
    EXPECT_EQ(view.DurationText(), settings().FormatText("TXT_Duration", QStringLiteral("00:04:48")));
    EXPECT_EQ(view.findChild<QLabel *>("StatusPanelTitles")->text(), view.TitlesText());
    EXPECT_EQ(view.ListBox()->model()->rowCount(), 3);
    EXPECT_EQ(boxes, QStringList()) << "loading asks nothing";
}

// The owner goes first: a view freed with its songs must not call it.
TEST_F(StringPlayListTest, AViewBeingFreedTellsItsOwnerNothing)
{
    int calls = 0;
    {
        TStringPlayList view;
        view.LoadList(writeList("Gone.m3u", {"A", "B"}));
        settle();
        // The handlers are set after loading and before the view is destroyed at the end of the
        // block, so any call during teardown would be counted.
        view.OnListClear = [&calls](TStringPlayList *) { ++calls; };
        view.OnListChange = [&calls](TStringPlayList *) { ++calls; };
        view.OnListDelete = [&calls](TStringPlayList *) { ++calls; };
    }
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(StringPlayListTest, EmptyingAChangedListAsksFirst)
{
    const QString path = writeList("Mix.m3u", {"A", "B", "C"});
    const struct {
        int answer;
        int songsLeft;
        int songsInFile;
    } cases[] = {
        {QMessageBox::Cancel, 2, 3}, // nothing happens
        {QMessageBox::No, 0, 3},     // emptied, the file as it was
        {QMessageBox::Yes, 0, 2},    // the change written, then emptied
    };
    for (const auto &c : cases) {
        // The file is rewritten each round because the Yes case saves a shorter one.
        writeList("Mix.m3u", {"A", "B", "C"});
        TStringPlayList view;
        view.LoadList(path);
        view.Playlist()->Delete(0);
        answer = c.answer;
        view.EmptyList(true);
        EXPECT_EQ(view.Playlist()->Count(), c.songsLeft) << c.answer;
        TPlayList reread;
        reread.LoadFromFile(path);
        EXPECT_EQ(reread.Count(), c.songsInFile) << c.answer;
    }

    TStringPlayList unchanged;
    unchanged.LoadList(path);
    boxes.clear();
    unchanged.EmptyList(true);
    EXPECT_EQ(unchanged.Playlist()->Count(), 0);
    EXPECT_EQ(boxes, QStringList()) << "an unchanged list is emptied without a question";
}

TEST_F(StringPlayListTest, RemovingKeepsTheFilesAndDeletingDoesNot)
{
    TStringPlayList view;
    // The form's menu set makes the remove and delete commands available on this view.
    view.SetMenuSet(TFormPlaylist::ViewMenuSet);
    view.LoadList(writeList("Five.m3u", {"A", "B", "C", "D", "E"}));

    view.SelectLines({1, 2});
    view.Action("ActionRemoveMP3")->setEnabled(true); // enabled only while the list has the focus
    view.Action("ActionRemoveMP3")->trigger();
    EXPECT_EQ(view.Playlist()->CurrentIndex(), 1);
    EXPECT_EQ(titles(view), QStringList({"A", "D", "E"}));
    EXPECT_TRUE(QFile::exists(file("music/Band - B.mp3")));
    EXPECT_EQ(boxes.last(), "confirm:" + settings().Text("MSG_RemoveMP3FileMulti"));

    view.SelectLines({2});
    view.Action("ActionDeleteMP3")->setEnabled(true);
    // Deleting E, the last line, removes its file, and the new last line, D at 1, becomes current
    // and selected.
    view.Action("ActionDeleteMP3")->trigger();
    EXPECT_EQ(view.Playlist()->CurrentIndex(), 1) << "the new last line is current";
    EXPECT_EQ(titles(view), QStringList({"A", "D"}));
    EXPECT_FALSE(QFile::exists(file("music/Band - E.mp3")));
    EXPECT_TRUE(view.ListBox()->selectionModel()->isRowSelected(1, QModelIndex()));

    // With No the deletion is refused: A keeps its line and its file.
    answer = QMessageBox::No;
    view.SelectLines({0});
    view.Action("ActionDeleteMP3")->setEnabled(true);
    view.Action("ActionDeleteMP3")->trigger();
    EXPECT_EQ(titles(view), QStringList({"A", "D"}));
    EXPECT_TRUE(QFile::exists(file("music/Band - A.mp3")));
}

TEST_F(StringPlayListTest, DroppingMovesTheSelectedLinesAndSelectsThem)
{
    TStringPlayList view;
    view.LoadList(writeList("Ten.m3u", {"A", "B", "C", "D", "E", "F"}));
    view.SelectLines({2, 3, 4});
    EXPECT_TRUE(view.DropOn(0));
    EXPECT_EQ(view.Playlist()->CurrentIndex(), 0);
    EXPECT_EQ(view.SelectedLines(), QList<int>({0}));
    EXPECT_EQ(titles(view), QStringList({"C", "D", "E", "A", "B", "F"}));
    // The list box must show the moved strings, not a stale copy.
    EXPECT_EQ(view.ListBox()->model()->data(view.ListBox()->model()->index(0, 0)).toString(),
        view.Playlist()->Strings()->at(0));

    // With dragging turned off, `DropOn` refuses and F stays last.
    view.AllowDragMove = false;
    view.SelectLines({5});
    EXPECT_FALSE(view.DropOn(0));
    EXPECT_EQ(titles(view).last(), "F");
}

TEST_F(StringPlayListTest, OwnersChooseTheCommandsAndUnbuiltOnesAreNotOffered)
{
    TStringPlayList view;
    view.SetMenuSet(TFormPlaylist::ViewMenuSet);
    view.SetButtonSet(TFormPlaylist::ViewButtonSet);
    for (const char *name : {"ActionRemoveMP3", "ActionDeleteMP3", "ActionMarkAll", "ActionMarkChange", "ShowHint"})
        EXPECT_TRUE(view.Action(name)->isVisible()) << name;
    for (const char *name : {"ActionEditMP3", "ActionPlayMP3", "ActionEmptyList", "ActionNormalise",
             "ActionResetNormalize", "ActionAnalyseGain", "ActionReplayGainTrack", "ActionReplayGainAlbum"})
        EXPECT_FALSE(view.Action(name)->isVisible()) << name;
    EXPECT_FALSE(view.findChild<QToolButton *>("ButtonMP3Tag")->isHidden()) << "tags are edited in the tag editor";
    EXPECT_FALSE(view.findChild<QToolButton *>("ButtonPlayer")->isHidden()) << "the preview player is built in";

    int edits = 0;
    view.EditTagsCommand = [&edits](TStringPlayList &) { ++edits; };
    // The button set is applied again after the tag command is given, so the button is rebuilt
    // with it.
    view.SetButtonSet(TFormPlaylist::ViewButtonSet);
    EXPECT_FALSE(view.findChild<QToolButton *>("ButtonMP3Tag")->isHidden());
    EXPECT_FALSE(view.findChild<QWidget *>("PanelButtons")->isHidden());
    // Ctrl+T belongs to the button's action because its menu twin is hidden in this menu set.
    EXPECT_EQ(view.Action("ActionBtnEditMP3")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T))
        << "the button takes the key its hidden menu twin leaves";
    view.LoadList(writeList("One.m3u", {"A"}));
    view.SelectLines({0});
    view.findChild<QToolButton *>("ButtonMP3Tag")->click();
    EXPECT_EQ(edits, 1);
}

TEST_F(StringPlayListTest, KeysWorkWhileTheListHasTheFocus)
{
    TStringPlayList view;
    view.SetMenuSet(TFormPlaylist::ViewMenuSet);
    view.LoadList(writeList("Keys.m3u", {"A", "B", "C"}));
    view.show();
    view.activateWindow();
    view.ListBox()->setFocus();
    // Key events reach the list only once the window is active, so the test waits for that before
    // typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.SelectLines({1});

    QTest::keyClick(view.ListBox(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(view.Playlist()->SelectEntry(1)->CommentBuffer.at(0), u'3') << "rated, no tag written";

    QTest::keyClick(view.ListBox(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedLines(), QList<int>({0, 1, 2}));
    QTest::keyClick(view.ListBox(), Qt::Key_U, Qt::ControlModifier);
    // Ctrl+M selects every line and Ctrl+U clears the selection.
    EXPECT_EQ(view.SelectedLines(), QList<int>());

    view.SelectLines({0});
    QTest::keyClick(view.ListBox(), Qt::Key_Delete);
    // Delete removes the selected line A from the view.
    EXPECT_EQ(titles(view), QStringList({"B", "C"}));
}

// The cutter set in the settings, a script that notes what it was given and
// leaves the song shorter.
class CutterTest : public StringPlayListTest {
protected:
    void prepareProgramDir() override
    {
        // The script's name contains quotes and a space; it saves its first argument to given.txt
        // and copies the 48-second short.mp3 over that song.
        const QString script = file("bin/cut \"it\".sh");
        writeFile(script,
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\ncp '%2' \"$1\"\n")
                .arg(file("given.txt"), file("short.mp3"))
                .toUtf8());
        // The owner-execute bit is required for the script to be run.
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The ini in the program folder names the script as the cutter, so settings report a
        // cutter.
        writeFile(programDir() + "Wavecatchery.Ini", "[CUTTER]\nFileName=" + script.toUtf8() + "\n");
        test::WriteMp3(file("short.mp3"), 48);
    }
};

TEST_F(CutterTest, TheCutSongIsReadAgain)
{
    ASSERT_TRUE(settings().CutterExists());
    TStringPlayList view;
    // Only the cutter button is requested in the button set.
    view.SetButtonSet(1u << TStringPlayList::bbCutter);
    // A title with quotes checks that the path reaches the script as one intact argument.
    view.LoadList(writeList("Cut.m3u", {"A", "B \"quoted\""}));
    EXPECT_FALSE(view.findChild<QToolButton *>("ButtonCutter")->isHidden());
    view.SelectLines({1});
    view.findChild<QToolButton *>("ButtonCutter")->click();
    QFile given(file("given.txt"));
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(given.readAll()), file("music/Band - B \"quoted\".mp3"));
    // After the cut the song is read again, so it now lasts 48 s.
    EXPECT_EQ(view.Playlist()->SelectEntry(1)->DurationSeconds(), 48);
    EXPECT_TRUE(view.isEnabled());
}

// No cutter: the menu still offers it and asks; No starts nothing, Yes tells
// how to install one and looks for it again.
TEST_F(StringPlayListTest, AMissingCutterIsAskedForAndNothingStarts)
{
    ASSERT_FALSE(settings().CutterExists());
    TStringPlayList view;
    view.SetButtonSet(1u << TStringPlayList::bbCutter);
    view.LoadList(writeList("Cut.m3u", {"A"}));
    // With no cutter, the button stays hidden while its menu action is still offered.
    EXPECT_TRUE(view.findChild<QToolButton *>("ButtonCutter")->isHidden());
    EXPECT_TRUE(view.Action("ActionCutter")->isVisible()) << "its menu twin";
    view.SelectLines({0});
    answer = QMessageBox::No;
    view.Action("ActionCutter")->setEnabled(true);
    view.Action("ActionCutter")->trigger();
    EXPECT_EQ(boxes, QStringList({"confirm:" + settings().Text("MSG_NoMP3Cut")}));
    answer = QMessageBox::Yes;
    view.Action("ActionCutter")->trigger();
    // The Yes answer adds a second confirmation and an info box, three boxes in all.
    EXPECT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes.last().startsWith("info:")) << boxes.join('|').toStdString();
    EXPECT_TRUE(view.isEnabled());
}

TEST_F(StringPlayListTest, TheFilterNarrowsTheLinesAndCommandsActOnTheSongsShown)
{
    TStringPlayList view;
    view.resize(400, 300);
    view.show();
    QStringList songs {"Ärger", "Blue", "Björk Song", "Green", "Bjork Two"};
    view.LoadList(writeList("Filter.m3u", songs));
    const auto shown = [&view] { return view.ListBox()->model()->rowCount(); };
    ASSERT_EQ(shown(), 5);

    const struct {
        const char *text;
        int shown;
    } cases[] = {{"bjork", 2}, {"BJÖRK two", 1}, {"arger", 1}, {"band", 5}, {"nothing", 0}, {"", 5}};
    for (const auto &c : cases) {
        // `SetFilterText` applies at once, unlike typing into the edit.
        view.SetFilterText(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(), c.shown) << c.text;
    }
    EXPECT_EQ(view.Playlist()->Count(), 5) << "the list itself keeps every song";

    // Typing waits for a pause; then the second shown line is line 4.
    auto *edit = view.findChild<QLineEdit *>("EditFilter");
    QTest::keyClicks(edit, "bjork");
    EXPECT_EQ(shown(), 5) << "not while typing";
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown() == 2; }, 2000));
    view.SelectLines({4});
    EXPECT_EQ(view.SelectedLines(), QList<int>({4}));
    EXPECT_EQ(view.CurrentLine(), 4);
    // Reordering is refused while the filter hides lines.
    EXPECT_FALSE(view.DropOn(0)) << "no reordering while lines are hidden";

    view.Action("ActionRemoveMP3")->setEnabled(true);
    view.Action("ActionRemoveMP3")->trigger();
    EXPECT_EQ(
        titles(view), QStringList({QString::fromUtf8("Ärger"), "Blue", QString::fromUtf8("Björk Song"), "Green"}));
    view.SelectLines({2});
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(shown(), 4) << "Escape shows every line again";
    EXPECT_EQ(view.SelectedLines(), QList<int>({2})) << "the selection stays on its song";
}

TEST_F(StringPlayListTest, FoldersAndSongsDroppedFromTheDesktopAreAdded)
{
    TStringPlayList view;
    view.resize(400, 300);
    view.show();
    view.LoadList(writeList("Drop.m3u", {"A"}));
    test::WriteMp3(file("dropped/Band - B.mp3"), 30);
    test::WriteMp3(file("dropped/deeper/Band - C.mp3"), 30);
    writeFile(file("dropped/cover.jpg"), "x");
    const QString single = test::WriteMp3(file("elsewhere/Band - D.mp3"), 30);

    QMimeData data;
    // A folder and a single song are dropped together; the folder is read into its subfolder, and
    // cover.jpg is not added.
    data.setUrls({QUrl::fromLocalFile(file("dropped")), QUrl::fromLocalFile(single)});
    QWidget *viewport = view.ListBox()->viewport();
    const QPoint point(10, 10);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the files stay where they are";
    EXPECT_EQ(titles(view), QStringList({"A", "B", "C", "D"}));
    EXPECT_TRUE(view.Playlist()->Modified);
    EXPECT_EQ(view.CurrentLine(), 3) << "the last song added is the current one";

    // A list that refuses moves refuses desktop drops too, already at the entering stage.
    view.AllowDragMove = false; // a protected list
    QDragEnterEvent refused(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(StringPlayListTest, HintsWaitAfterAMoveAndDragsShowHowManySongs)
{
    TStringPlayList view;
    view.resize(400, 300);
    view.show();
    view.LoadList(writeList("Hints.m3u", {"A", "B"}));
    EXPECT_TRUE(view.HintOf(0).contains("A"));
    // A row past the last line has no hint.
    EXPECT_TRUE(view.HintOf(2).isEmpty()) << "below the last line";
    const QPoint onLine = view.ListBox()->visualRect(view.ViewIndex(1)).center();
    QTest::mouseMove(view.ListBox()->viewport(), onLine);
    QMouseEvent move(QEvent::MouseMove, QPointF(onLine), view.ListBox()->viewport()->mapToGlobal(QPointF(onLine)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.ListBox()->viewport(), &move);
    // A mouse move over a line sets the hint delay to `HintDelayMs`, and the tooltip event then
    // uses it up.
    EXPECT_EQ(view.HintDelay(), TStringPlayList::HintDelayMs);
    QHelpEvent help(QEvent::ToolTip, onLine, view.ListBox()->viewport()->mapToGlobal(onLine));
    QCoreApplication::sendEvent(view.ListBox()->viewport(), &help);
    EXPECT_EQ(view.HintDelay(), 0) << "the hint used the delay up";
    view.SetShowInfo(false);
    EXPECT_TRUE(view.HintOf(0).isEmpty());

    EXPECT_NE(TPlayListBox::DragCursor(1).toImage(), TPlayListBox::DragCursor(3).toImage());
    // The cursor differs between one and three songs, but is the same for three and seven.
    EXPECT_EQ(TPlayListBox::DragCursor(3).toImage(), TPlayListBox::DragCursor(7).toImage());
}

TEST_F(StringPlayListTest, TypingFindsTheNextSongByTitleOrArtist)
{
    TStringPlayList view;
    view.show();
    view.LoadList(writeList("Typed.m3u", {"Green", "Blue", "Grey", QString::fromUtf8("Öl")}));
    QListView &lines = *view.ListBox();
    lines.setFocus();
    view.SelectLines({0});
    QTest::keyClicks(&lines, "gr");
    EXPECT_EQ(view.CurrentLine(), 2) << "a new word starts below the current line";
    // Waiting past the keyboard input interval makes the next keys start a new search.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&lines, "o");
    EXPECT_EQ(view.CurrentLine(), 3) << "accents are ignored";
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&lines, "band");
    EXPECT_EQ(view.CurrentLine(), 0) << "artists are found too, from the top again";
}

TEST_F(StringPlayListTest, ADropThatMovesNothingKeepsTheSelection)
{
    TStringPlayList view;
    view.LoadList(writeList("Still.m3u", {"A", "B", "C"}));
    view.SelectLines({1});
    EXPECT_FALSE(view.DropOn(1));
    EXPECT_EQ(view.SelectedLines(), QList<int>({1}));
    EXPECT_EQ(titles(view), QStringList({"A", "B", "C"}));
}

TEST_F(StringPlayListTest, SortingRemembersKeyAndOrder)
{
    TStringPlayList view;
    view.LoadList(writeList("Sort.m3u", {"B", "C", "A"}));
    view.Action("SortingTitle")->trigger();
    EXPECT_EQ(titles(view), QStringList({"A", "B", "C"}));
    // `SortKey` and `SortOrder` keep the last sort key and order chosen.
    EXPECT_EQ(view.SortKey, 2);
    view.Action("SortDesc")->trigger();
    EXPECT_EQ(titles(view), QStringList({"C", "B", "A"}));
    EXPECT_EQ(view.SortOrder, 1);
    // Default sorting goes back to the file order B,C,A and checks ascending order again.
    view.Action("SortingDefault")->trigger();
    EXPECT_EQ(titles(view), QStringList({"B", "C", "A"}));
    EXPECT_TRUE(view.Action("SortAsc")->isChecked());
}

} // namespace
