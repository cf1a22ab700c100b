// The copy to a folder: what the controls make of the copy, the checks when
// the folder field is left, the remembered settings, and a cancel between
// songs.
#include "gui/export/FormDialogExportCopy.h"
#include "gui/export/ExportWindowFixture.h"

#include "export/ExportDialogSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>

using namespace wc;
using wc::test::CancelWhen;

namespace {

class ExportCopyTest : public test::ExportWindowTest {
protected:
    // The dialog is not shown; only its list, name and folder are set.
    void Open(TFormDialogExportCopy &dialog, const QString &folder, const QString &name = "party night")
    {
        dialog.SetPlaylist(&m_list);
        dialog.SetListName(name);
        dialog.DirectoryEditExport()->setText(folder);
    }
    TPlayList m_list;
};

TEST_F(ExportCopyTest, CopiesNumberedSongsWithAPlaylistAndClosesWithOk)
{
    // "ABBA - Waterloo" and "Abba - Waterloo" are both kept and both copied.
    Songs(m_list, {"ABBA - Waterloo", "Queen - Bicycle", "Abba - Waterloo"});
    const QString target = Folder("export");
    TFormDialogExportCopy dialog;
    Open(dialog, target);
    // The name "party night" is offered title-cased.
    EXPECT_EQ(dialog.EditPlaylistname()->text(), "Party Night") << "a playlist name";
    dialog.CheckBoxCreatePlaylist()->setChecked(true);
    ASSERT_TRUE(dialog.ActionOK()->isEnabled());

    dialog.ActionOK()->trigger();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The copies go into a folder named after the playlist, numbered from 001, with the artist
    // upper-cased and the extension upper-cased, next to an M3U of the same name.
    EXPECT_EQ(FilesBelow(target),
        (QStringList {"Party Night/001 - ABBA - Waterloo.MP3", "Party Night/002 - QUEEN - Bicycle.MP3",
            "Party Night/003 - ABBA - Waterloo.MP3", "Party Night/Party Night.M3U"}))
        << Text(FilesBelow(target));
    // The M3U lists the copies by their names relative to it, each line ended by CR LF.
    EXPECT_EQ(test::TempDir::read(target + "/Party Night/Party Night.M3U"),
        "001 - ABBA - Waterloo.MP3\r\n002 - QUEEN - Bicycle.MP3\r\n003 - ABBA - Waterloo.MP3\r\n");
    EXPECT_EQ(test::TempDir::read(target + "/Party Night/002 - QUEEN - Bicycle.MP3"),
        test::TempDir::read(m_dir.file("library/Queen - Bicycle.mp3")));
    EXPECT_EQ(settings().ExportDir(), target) << "the folder used is remembered";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// The controls as the copy sees them; the sizes only in their split mode.
TEST_F(ExportCopyTest, TheControlsMakeTheOptionsAndTheSettingsLastBetweenWindows)
{
    Songs(m_list, {"A - B"});
    struct Case {
        SplitMode split;
        bool numbered;
        bool playlist;
        bool sizeEnabled, minutesEnabled;
    } cases[] = {
        {SplitMode::None, true, false, false, false},
        {SplitMode::Megabytes, false, true, true, false},
        {SplitMode::Minutes, true, true, false, true},
    };
    for (const Case &c : cases) {
        TFormDialogExportCopy dialog;
        Open(dialog, Folder("out"));
        dialog.SplitButton(c.split)->setChecked(true);
        (c.numbered ? dialog.RadioBoxFormat1() : dialog.RadioBoxFormat2())->setChecked(true);
        dialog.CheckBoxCreatePlaylist()->setChecked(c.playlist);
        // Both sizes are set in every case; the options carry them even where their box is
        // disabled.
        dialog.RxSpinEditMaxSize()->setValue(640);
        dialog.RxSpinEditMaxMinutes()->setValue(90);
        const FolderExportOptions options = dialog.Options();
        EXPECT_EQ(options.split, c.split);
        EXPECT_EQ(options.numbered, c.numbered);
        EXPECT_EQ(options.writePlaylist, c.playlist);
        EXPECT_EQ(options.maxMegabytes, 640);
        EXPECT_EQ(options.maxMinutes, 90);
        EXPECT_EQ(options.exportDir, Folder("out"));
        EXPECT_EQ(options.listName, "Party Night");
        EXPECT_EQ(dialog.RxSpinEditMaxSize()->isEnabled(), c.sizeEnabled);
        EXPECT_EQ(dialog.RxSpinEditMaxMinutes()->isEnabled(), c.minutesEnabled);
    }
    // The last window's sizes and format were written when it went.
    const ExportDialogSettings stored = ExportDialogSettings::Load(*settings().Ini());
    EXPECT_EQ(stored.maxSize, 640);
    EXPECT_EQ(stored.maxMinutes, 90);
    EXPECT_TRUE(stored.numbered);
    TFormDialogExportCopy next;
    EXPECT_EQ(next.RxSpinEditMaxSize()->value(), 640);
    // The size box steps by 64 up to 10240, the minutes box by 10 up to 240.
    EXPECT_EQ(next.RxSpinEditMaxSize()->singleStep(), 64);
    EXPECT_EQ(next.RxSpinEditMaxSize()->maximum(), 10240);
    EXPECT_EQ(next.RxSpinEditMaxMinutes()->singleStep(), 10);
    EXPECT_EQ(next.RxSpinEditMaxMinutes()->maximum(), 240);
    EXPECT_TRUE(next.RadioBoxFormat1()->isChecked());

    // Copy needs a name, a folder and songs.
    TPlayList none;
    // An empty list keeps OK disabled; giving songs enables it, clearing the name disables it
    // again.
    next.SetPlaylist(&none);
    next.SetListName("x");
    next.DirectoryEditExport()->setText(Folder("out"));
    EXPECT_FALSE(next.ActionOK()->isEnabled());
    next.SetPlaylist(&m_list);
    EXPECT_TRUE(next.ActionOK()->isEnabled());
    next.EditPlaylistname()->clear();
    EXPECT_FALSE(next.ActionOK()->isEnabled());
}

TEST_F(ExportCopyTest, LeavingTheFolderFieldChecksItAndTellsWhy)
{
    const QString usable = Folder("usable");
    writeFile(file("a file"), "x");
    const QString empty = Msg("MSG_EmptyNotAllowed");
    // These build the expected box texts, each prefixed with the kind of box it was.
    const auto create = [this](const QString &folder) { return "confirm:" + Format("MSG_CreateDir", folder); };
    const auto cannot = [this](const QString &folder) { return "error:" + Format("MSG_CantCreateDir", folder); };
    const struct Case {
        QString typed;
        int answer;
        QStringList boxes;
        bool kept; // the field keeps what was typed, and it is remembered
        bool created;
    } cases[] = {
        {"", QMessageBox::Yes, {"error:" + empty}, false, false},
        {file("new/deep"), QMessageBox::Yes, {create(file("new/deep"))}, true, true},
        {file("other"), QMessageBox::No, {create(file("other"))}, false, false},
        {file("a file"), QMessageBox::Yes, {cannot(file("a file"))}, false, false},
        {file("a file/below"), QMessageBox::Yes, {create(file("a file/below")), cannot(file("a file/below"))}, false,
            false},
    };
    for (const Case &c : cases) {
        settings().SetExportDir(usable);
        TFormDialogExportCopy dialog;
        ASSERT_EQ(dialog.DirectoryEditExport()->text(), usable);
        // The first leave records the folder the field falls back to on failure.
        dialog.LeaveFolderField(); // as on entering: the folder it had
        boxes.clear();
        // The reply the test gives to the confirmation box.
        answer = c.answer;
        dialog.DirectoryEditExport()->setText(c.typed);
        EXPECT_EQ(dialog.LeaveFolderField(), c.kept) << c.typed.toStdString();
        // On failure both the field and the remembered folder fall back to the usable folder.
        EXPECT_EQ(dialog.DirectoryEditExport()->text(), c.kept ? c.typed : usable);
        EXPECT_EQ(settings().ExportDir(), c.kept ? c.typed : usable);
        EXPECT_EQ(QFileInfo(c.typed).isDir(), c.created);
        EXPECT_EQ(boxes, c.boxes) << c.typed.toStdString();
    }
}

// A cancel between songs: the songs copied stay whole, the song under way
// is finished or absent, no playlist of the unfinished folder is written.
TEST_F(ExportCopyTest, CancelBetweenSongsLeavesOnlyWholeCopies)
{
    Songs(m_list, {"A - One", "A - Two", "A - Three", "A - Four", "A - Five"});
    const QString target = Folder("export");
    TFormDialogExportCopy dialog;
    Open(dialog, target, "List");
    dialog.CheckBoxCreatePlaylist()->setChecked(true);
    // The cancel is pressed once two files exist below the target.
    CancelWhen cancel([&] { return FilesBelow(target).size() >= 2; }, 0);
    dialog.ActionOK()->trigger();
    ASSERT_TRUE(cancel.Pressed());
    EXPECT_TRUE(dialog.Result().cancelled);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the window closes also after a cancel";
    const QStringList files = FilesBelow(target);
    // Between two files and four: the cancel came after the second copy and before the last.
    EXPECT_GE(files.size(), 2);
    EXPECT_LT(files.size(), 5) << Text(files);
    for (const QString &copy : files) {
        EXPECT_FALSE(copy.endsWith(".M3U")) << copy.toStdString();
        // For "001 - A - Three.MP3" the part after the last " - " is "Three.MP3", before the dot
        // "Three", so the source is "library/A - Three.mp3".
        const QString source = m_dir.file("library/A - " + copy.section(" - ", -1).section('.', 0, 0) + ".mp3");
        EXPECT_EQ(test::TempDir::read(target + "/" + copy), test::TempDir::read(source)) << copy.toStdString();
    }
    EXPECT_TRUE(MessageWnd().TopWindow() == nullptr) << "the wait window is gone";
}

} // namespace
