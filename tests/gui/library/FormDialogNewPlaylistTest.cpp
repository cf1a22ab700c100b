// The new playlist dialog: reading a folder into the list (once per file,
// without its subfolders), the artist and title filter as typed, cancelling
// while songs are added, and the questions on OK, Cancel and emptying.
#include "gui/library/FormDialogNewPlaylist.h"
#include "gui/base/AppFixture.h"
#include "gui/library/PlayListModel.h"
#include "gui/library/StringPlayList.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace wc;

namespace {

class NewPlaylistTest : public test::AppTest {
protected:
    // Song files without tags: the artist and title come from the names.
    QString writeSongs(const QString &folder, const QStringList &names)
    {
        for (const QString &name : names)
            test::WriteMp3(file(folder + '/' + name), 96);
        return file(folder);
    }

    static QStringList titles(TFormDialogNewPlaylist &dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.Playlist()->Count(); ++i)
            out << dialog.Playlist()->SelectEntry(i)->Title;
        return out;
    }

    QString text(const char *key) { return settings().Text(QString::fromLatin1(key)); }
};

TEST_F(NewPlaylistTest, StartsInTheMusicFolderWithTheViewSetUpForNewLists)
{
    settings().SetLanguage(1);
    TFormDialogNewPlaylist dialog;
    EXPECT_EQ(dialog.DirectoryEditMusicPath()->text(), settings().MusicDir());
    EXPECT_EQ(dialog.windowTitle(), "create new playlist");
    EXPECT_EQ(dialog.findChild<QLabel *>("LabelArtist")->text(), "Artist");
    EXPECT_EQ(dialog.CheckBoxExactTitle()->text(), "hard search");
    EXPECT_EQ(dialog.EditPlaylistname()->text(), text("TXT_NewPlayListname"));

    TStringPlayList &view = *dialog.StringPlayList();
    EXPECT_EQ(view.MenuSet(), 458800u);
    EXPECT_EQ(view.ButtonSet(), 263u);
    EXPECT_FALSE(view.ShowLoadMessage);
    EXPECT_EQ(dialog.Playlist()->DisplayFormat, 4);
    EXPECT_TRUE(dialog.Playlist()->AllowDuplicateTitles);
    EXPECT_FALSE(dialog.Playlist()->AllowDuplicatePaths);

    // The list's caption follows the name field as typed; an empty field
    // still names the list.
    EXPECT_EQ(view.ListName(), text("TXT_NewPlayListname"));
    dialog.EditPlaylistname()->clear();
    QTest::keyClicks(dialog.EditPlaylistname(), "Party");
    EXPECT_EQ(view.ListName(), "Party");
    EXPECT_EQ(dialog.ListName(), "Party");
    dialog.EditPlaylistname()->clear();
    EXPECT_EQ(dialog.ListName(), text("TXT_NewPlayListname"));

    // The view's texts follow the language as the dialog's do, the caption
    // staying the name field's.
    dialog.EditPlaylistname()->setText("Party");
    settings().SetLanguage(0);
    ApplyLanguage(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "neue Playliste erzeugen");
    EXPECT_EQ(dialog.findChild<QLabel *>("LabelArtist")->text(), "Interpret");
    EXPECT_EQ(view.ListName(), "Party");
}

// Only the folder's own songs, each added once however often it is read;
// the last line is selected afterwards.
TEST_F(NewPlaylistTest, SearchingTwiceAddsEachSongOnceAndNoSubfolder)
{
    const QString folder = writeSongs("music",
        {"Band - B.mp3", "Band - A.MP3", "Band - B (Live).mp3", "sub/Band - Deep.mp3", "Other - Not A Song.mp3.txt"});
    TFormDialogNewPlaylist dialog;
    dialog.DirectoryEditMusicPath()->setText(folder);
    dialog.Search();
    EXPECT_EQ(dialog.Files(),
        (QStringList {folder + "/Band - A.MP3", folder + "/Band - B (Live).mp3", folder + "/Band - B.mp3"}));
    EXPECT_EQ(titles(dialog), (QStringList {"A", "B (Live)", "B"}));

    dialog.Search();
    EXPECT_EQ(titles(dialog), (QStringList {"A", "B (Live)", "B"}));
    QListView &lines = *dialog.StringPlayList()->ListBox();
    EXPECT_EQ(lines.model()->rowCount(), 3) << "the view shows what the list holds";
    EXPECT_EQ(lines.currentIndex().row(), 2);
    EXPECT_EQ(dialog.StringPlayList()->SelectedLines(), QList<int> {2});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // Equal artist and title from another file is another recording.
    writeSongs("music", {"Band -  A.mp3"});
    dialog.Search();
    EXPECT_EQ(titles(dialog), (QStringList {"A", "B (Live)", "B", "A"}));

    // Nothing to read says nothing and changes nothing.
    for (const QString &nothing : {file("missing"), file("music/sub/none"), QString()}) {
        dialog.DirectoryEditMusicPath()->setText(nothing);
        dialog.Search();
        EXPECT_EQ(dialog.Playlist()->Count(), 4);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// The fields as the user types them, searched with Return: they are put in
// the entries' form first (artists upper case, titles capitalised).
TEST_F(NewPlaylistTest, FilterFieldsKeepTheSongsThatMatch)
{
    const QString folder = writeSongs("music",
        {"The Beatles - Let It Be.mp3", "Beatles - Help.mp3", "The Rolling Stones - Angie.mp3",
            "The Beatles - Yesterday.mp3"});
    const struct {
        const char *artist;
        bool exactArtist;
        const char *title;
        bool exactTitle;
        QStringList kept;
    } cases[] = {
        {"", false, "", false, {"Help", "Let It Be", "Yesterday", "Angie"}},
        {"beatles", false, "", false, {"Help", "Let It Be", "Yesterday"}},
        {"beatles", true, "", false, {"Help"}},
        {"the beatles", true, "", true, {"Let It Be", "Yesterday"}},
        {"the beatles", true, "let it", false, {"Let It Be"}},
        {"the beatles", true, "let it", true, {}},
        {"", false, "yesterday", true, {"Yesterday"}},
        {"stones", false, "yesterday", false, {}},
    };
    for (const auto &c : cases) {
        TFormDialogNewPlaylist dialog;
        dialog.DirectoryEditMusicPath()->setText(folder);
        QTest::keyClicks(dialog.EditArtist(), c.artist);
        dialog.CheckBoxExactArtist()->setChecked(c.exactArtist);
        QTest::keyClicks(dialog.EditTitle(), c.title);
        dialog.CheckBoxExactTitle()->setChecked(c.exactTitle);
        QTest::keyClick(dialog.EditTitle(), Qt::Key_Return);
        EXPECT_EQ(titles(dialog), c.kept) << c.artist << " / " << c.title;
        EXPECT_EQ(dialog.StringPlayList()->ListBox()->model()->rowCount(), c.kept.size());
    }
}

TEST_F(NewPlaylistTest, LeavingAFilterFieldNormalisesIt)
{
    TFormDialogNewPlaylist dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    dialog.EditArtist()->setFocus();
    QTest::keyClicks(dialog.EditArtist(), "  ac-dc ");
    dialog.EditTitle()->setFocus();
    QTest::keyClicks(dialog.EditTitle(), "highway to   hell");
    dialog.EditPlaylistname()->setFocus();
    EXPECT_EQ(dialog.EditArtist()->text(), "AC DC");
    EXPECT_EQ(dialog.EditTitle()->text(), "Highway To Hell");
    dialog.EditPlaylistname()->setText(QString());
    dialog.reject(); // empty: no question
    EXPECT_TRUE(boxes.isEmpty());
}

// The wait window's cancel button, pressed once three songs are in: they
// stay; the next search brings the rest.
TEST_F(NewPlaylistTest, CancelWhileAddingKeepsTheSongsAddedSoFar)
{
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("Band - Song %1.mp3").arg(i);
    const QString folder = writeSongs("music", names);
    TFormDialogNewPlaylist dialog;
    dialog.DirectoryEditMusicPath()->setText(folder);
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        QDialog *wait = MessageWnd().TopWindow();
        auto *cancel = wait ? wait->findChild<QPushButton *>("ButtonCancel") : nullptr;
        if (cancel && dialog.Playlist()->Count() >= 3) {
            press.stop();
            cancel->click();
        }
    });
    press.start();
    dialog.Search();
    EXPECT_EQ(titles(dialog), (QStringList {"Song 0", "Song 1", "Song 2"}));
    EXPECT_EQ(dialog.StringPlayList()->ListBox()->model()->rowCount(), 3);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(MessageWnd().Depth(), 0) << "the wait window is gone";

    boxes.clear();
    dialog.Search();
    EXPECT_EQ(dialog.Playlist()->Count(), 10);
    EXPECT_TRUE(boxes.isEmpty());
}

// OK on an empty list asks; No ends as a cancel. Cancel with songs asks;
// No keeps the dialog open.
TEST_F(NewPlaylistTest, OkAndCancelAskWhenTheListSaysSo)
{
    const QString folder = writeSongs("music", {"Band - A.mp3"});
    const struct {
        bool songs;
        bool cancel;
        int answer;
        const char *asked; // nothing asked: null
        int result;        // -1: still open
    } cases[] = {
        {false, false, QMessageBox::No, "MSG_IsEmptyPlaylist", QDialog::Rejected},
        {false, false, QMessageBox::Yes, "MSG_IsEmptyPlaylist", QDialog::Accepted},
        {true, false, QMessageBox::No, nullptr, QDialog::Accepted},
        {false, true, QMessageBox::No, nullptr, QDialog::Rejected},
        {true, true, QMessageBox::No, "MSG_DoCancel", -1},
        {true, true, QMessageBox::Yes, "MSG_DoCancel", QDialog::Rejected},
    };
    for (const auto &c : cases) {
        TFormDialogNewPlaylist dialog;
        dialog.DirectoryEditMusicPath()->setText(folder);
        if (c.songs)
            dialog.Search();
        dialog.open();
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&result](int r) { result = r; });
        boxes.clear();
        answer = c.answer;
        (c.cancel ? dialog.ActionCancel() : dialog.ActionOK())->trigger();
        const QString where = QStringLiteral("songs %1 cancel %2 answer %3").arg(c.songs).arg(c.cancel).arg(c.answer);
        EXPECT_EQ(boxes, c.asked ? QStringList {"confirm:" + text(c.asked)} : QStringList()) << where.toStdString();
        EXPECT_EQ(result, c.result) << where.toStdString();
        EXPECT_EQ(dialog.isVisible(), c.result == -1) << where.toStdString();
        EXPECT_EQ(dialog.Playlist()->Count(), c.songs ? 1 : 0) << where.toStdString();
    }
}

// The view's empty-list button asks whether to empty this list (not whether
// to save it, as other lists ask).
TEST_F(NewPlaylistTest, TheEmptyListButtonAsksToEmpty)
{
    const QString folder = writeSongs("music", {"Band - A.mp3", "Band - B.mp3"});
    TFormDialogNewPlaylist dialog;
    dialog.DirectoryEditMusicPath()->setText(folder);
    dialog.Search();
    QAction *empty = dialog.StringPlayList()->Action("ActionBtnEmptyList");
    ASSERT_TRUE(empty->isVisible());
    ASSERT_TRUE(empty->isEnabled());

    answer = QMessageBox::No;
    empty->trigger();
    EXPECT_EQ(boxes, QStringList {"confirm:" + text("MSG_EmptyList")});
    EXPECT_EQ(dialog.Playlist()->Count(), 2);

    boxes.clear();
    answer = QMessageBox::Yes;
    empty->trigger();
    EXPECT_EQ(boxes, QStringList {"confirm:" + text("MSG_EmptyList")});
    EXPECT_EQ(dialog.Playlist()->Count(), 0);
    EXPECT_EQ(dialog.StringPlayList()->ListBox()->model()->rowCount(), 0);
    EXPECT_EQ(dialog.StringPlayList()->ListName(), text("TXT_NewPlayListname"));
}

} // namespace
