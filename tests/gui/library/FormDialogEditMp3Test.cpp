// The tag editor: its fields and their limits, candidates taken from the
// song's file name and folder, swapping artist and title, which drops a
// field takes, the several-songs mode, the front cover, and the playlist
// view's edit-tags step through it.
#include "gui/library/FormDialogEditMp3.h"

#include "gui/base/AppFixture.h"
#include "gui/base/QSMsg.h"
#include "gui/library/StringPlayList.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "metadata/ID3v1.h"
#include "metadata/MPEGaudio.h"
#include "metadata/Normalise.h"
#include "support/Wait.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace wc;

namespace {

// Tests TFormDialogEditMp3 through its setters, getters and named child widgets, then through the
// playlist view's edit-tags command. The fixture sets language 0 in SetUp, so German captions are
// expected unless a test switches language. Its helpers find children by object name, read the
// candidate menu, type keys one at a time, fake drags with a custom MIME type, and write a song
// with an embedded cover. EditTagsViewTest adds songs written with WriteTags, answers the modal
// dialog from a polling timer, and reads tags back through TMPEGaudio to see what reached the
// file.
class FormDialogEditMp3Test : public test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        settings().SetLanguage(0);
    }

    static QLineEdit *edit(TFormDialogEditMp3 &d, const char *name) { return d.findChild<QLineEdit *>(name); }
    static QLabel *label(TFormDialogEditMp3 &d, const char *name) { return d.findChild<QLabel *>(name); }
    // The candidate menu is the child named PopupMenuText; offered() lists its action texts in
    // order.
    static QMenu *candidates(TFormDialogEditMp3 &d) { return d.findChild<QMenu *>("PopupMenuText"); }
    static QStringList offered(TFormDialogEditMp3 &d)
    {
        QStringList texts;
        for (QAction *item : candidates(d)->actions())
            texts << item->text();
        return texts;
    }

    // Typed key by key, letters beyond ASCII too.
    static void type(QWidget *widget, const QString &text)
    {
        // Each character is sent as a key click, with its upper-case code as the key and the
        // character itself as the text, so letters such as ä arrive with their own text.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }

    // Shown and active, so that its keys work.
    static void showActive(TFormDialogEditMp3 &d)
    {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }

    // A drag of the object named `source` arriving at `target`; true when
    // the target takes it.
    static bool drop(QWidget *target, const QString &source, bool release = true)
    {
        QMimeData data;
        // The payload is the source widget's object name, and the target decides from it whether
        // to accept.
        data.setData("application/x-wavecatchery-tag-field", source.toUtf8());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // With release false only the enter event is sent, which tests acceptance without changing
        // any field.
        if (!enter.isAccepted() || !release)
            return enter.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    // A song whose tag holds a front cover `size` pixels wide.
    QString songWithCover(const QString &name, int size)
    {
        const QString path = test::WriteMp3(file("music/" + name), 30);
        QImage image(size, size / 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // APIC body: encoding byte 0, the MIME type ending in a zero byte, picture type 3 (front
        // cover), an empty zero-terminated description, then the PNG data.
        const QByteArray apic = QByteArray(1, '\0') + "image/png" + '\0' + char(3) + '\0' + png;
        QByteArray frame = "APIC";
        // The frame size is four plain big-endian bytes, as ID3v2.3 frames use; two zero flag
        // bytes follow.
        for (int shift = 24; shift >= 0; shift -= 8)
            frame += char((apic.size() >> shift) & 0xFF);
        frame += QByteArray(2, '\0') + apic;
        QByteArray size4;
        // The tag size is synchsafe, seven bits per byte with the highest first, as the ID3v2
        // header requires.
        for (int shift = 21; shift >= 0; shift -= 7)
            size4 += char((frame.size() >> shift) & 0x7F);
        const QByteArray audio = test::MakeMp3Audio(30);
        // The header is "ID3" with version 3.0 and no flags, then the size, the single frame, and
        // the audio frames.
        writeFile(path, QByteArray("ID3\x03\0\0", 6) + size4 + frame + audio);
        return path;
    }
};

} // namespace

TEST_F(FormDialogEditMp3Test, FieldsKeepTheirLimitsAndTheChoicesTheirOrder)
{
    TFormDialogEditMp3 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Titelangaben bearbeiten");
    showActive(dialog);
    QLineEdit *artist = edit(dialog, "EditArtist");
    QLineEdit *year = edit(dialog, "EditYear");
    artist->setFocus();
    // Letters typed in lower case come out in capitals in the artist field, while ß stays as it
    // is.
    type(artist, QString::fromUtf8("ärger ößchen"));
    EXPECT_EQ(artist->text(), QString::fromUtf8("ÄRGER ÖßCHEN")) << "typed letters become capitals, ß stays";
    // Setting the artist from code upper-cases it too, not only typing.
    dialog.SetArtist("lower case");
    EXPECT_EQ(dialog.Artist(), "LOWER CASE") << "the artist handed back is upper case";
    year->setFocus();
    // Five digits are typed and four are kept: the year field takes no more.
    type(year, "20245");
    EXPECT_EQ(dialog.Year(), "2024");
    EXPECT_EQ(edit(dialog, "EditTitel")->maxLength(), 120);
    EXPECT_EQ(artist->maxLength(), 120);
    EXPECT_EQ(edit(dialog, "EditAlbum")->maxLength(), 100);

    auto *genres = dialog.findChild<QComboBox *>("ComboBoxGenre");
    // The 148 genres are sorted without regard to case and cannot be edited, so only list entries
    // can be chosen.
    ASSERT_EQ(genres->count(), 148);
    EXPECT_FALSE(genres->isEditable());
    for (int i = 1; i < genres->count(); ++i)
        ASSERT_LE(QString::compare(genres->itemText(i - 1), genres->itemText(i), Qt::CaseInsensitive), 0) << i;
    dialog.SetGenre("hard rock");
    // Matching ignores case and gives back the list's own spelling.
    EXPECT_EQ(dialog.Genre(), "Hard Rock");
    dialog.SetGenre("No Such Genre");
    EXPECT_EQ(dialog.Genre(), "") << "a genre not in the list shows no selection";

    auto *notes = dialog.findChild<QComboBox *>("ComboBoxNote");
    ASSERT_EQ(notes->count(), 7);
    EXPECT_EQ(notes->itemText(0), "[ohne]");
    EXPECT_EQ(notes->itemText(6), QString::fromUtf8("ungenügend"));
    dialog.SetRating(-1);
    EXPECT_EQ(dialog.Rating(), -1);
    dialog.SetRating(2);
    EXPECT_EQ(dialog.Rating(), 2);
    dialog.SetSituation(14);
    EXPECT_EQ(dialog.Situation(), 14) << "the situation passes through unchanged";
}

TEST_F(FormDialogEditMp3Test, TechnicalDataShowsReadOnlyWithFallbacks)
{
    TFormDialogEditMp3 dialog;
    const struct {
        double days;
        int kbits, kHz;
        const char *duration, *bitRate, *sampleRate;
    } cases[] = {
        {SecondsToDays(125), 128, 44, "02:05", "128", "44"},
        {SecondsToDays(3725), 320, 48, "62:05", "320", "48"},
        {-1, 0, -1, "??:??", "?", "?"},
        {std::nan(""), -1, 0, "??:??", "?", "?"},
    };
    for (const auto &c : cases) {
        dialog.SetDuration(c.days);
        dialog.SetBitRate(c.kbits);
        dialog.SetSampleRate(c.kHz);
        EXPECT_EQ(label(dialog, "LabelDuration")->text(), c.duration);
        EXPECT_EQ(label(dialog, "LabelBitRate")->text(), c.bitRate);
        EXPECT_EQ(label(dialog, "LabelSampleRate")->text(), c.sampleRate);
    }
    dialog.SetPath("/music/Abba/");
    dialog.SetFileName("Abba - Waterloo.mp3");
    dialog.SetStreamText("Joint Stereo");
    // The path, file name and mode labels are shown with one leading space.
    EXPECT_EQ(label(dialog, "LabelPath")->text(), " /music/Abba/");
    EXPECT_EQ(label(dialog, "LabelFileName")->text(), " Abba - Waterloo.mp3");
    EXPECT_EQ(label(dialog, "LabelModeTxt")->text(), " Joint Stereo");
}

TEST_F(FormDialogEditMp3Test, OkIsEnabledExactlyOnceSomethingChanged)
{
    TFormDialogEditMp3 dialog;
    QPushButton *ok = dialog.ButtonOk();
    // Each change touches a different control; before each one, the setters reset the dialog to
    // unmodified.
    const std::function<void()> changes[] = {
        [&] { edit(dialog, "EditTitel")->setText("x"); },
        [&] { edit(dialog, "EditAlbum")->setText("x"); },
        [&] { edit(dialog, "EditYear")->setText("1"); },
        [&] { dialog.findChild<QComboBox *>("ComboBoxGenre")->setCurrentIndex(3); },
        [&] { dialog.findChild<QComboBox *>("ComboBoxNote")->setCurrentIndex(4); },
    };
    for (const auto &change : changes) {
        dialog.SetTitle("Song");
        dialog.SetRating(1);
        dialog.SetGenre("Pop");
        EXPECT_FALSE(dialog.Modified()) << "every setter clears it";
        EXPECT_FALSE(ok->isEnabled());
        change();
        EXPECT_TRUE(dialog.Modified());
        EXPECT_TRUE(ok->isEnabled());
    }
    // SetModified(true) enables OK without any field having changed.
    dialog.SetModified(true);
    EXPECT_TRUE(ok->isEnabled()) << "the caller may set it after filling";
}

TEST_F(FormDialogEditMp3Test, CtrlAOffersThePartsOfTheFileNameForTheFocusedField)
{
    TFormDialogEditMp3 dialog;
    // The folder path is split at "/" and at " - "; the file name is split at " - " with its
    // extension dropped.
    dialog.SetPath("/music/Pop - 80s/");
    dialog.SetFileName("Artist - Title.mp3");
    showActive(dialog);
    QLineEdit *title = edit(dialog, "EditTitel");
    title->setFocus();
    // Ctrl+A offers the file name's parts for the focused field. The menu opens, and OK stays
    // disabled until a part is chosen.
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(offered(dialog), QStringList({"Artist", "Title"}));
    EXPECT_TRUE(candidates(dialog)->isVisible());
    EXPECT_FALSE(dialog.ButtonOk()->isEnabled());
    candidates(dialog)->actions().at(1)->trigger();
    EXPECT_EQ(dialog.Title(), "Title");
    EXPECT_TRUE(dialog.ButtonOk()->isEnabled());
    // Picking a candidate sets only the values in SourceValues that belong to the title; the
    // artist's values are still 0, 0.
    EXPECT_EQ(dialog.SourceValues(), (std::array<int, 6> {0, 0, 1, 2, 0, 0}));
    candidates(dialog)->hide();

    QLineEdit *artist = edit(dialog, "EditArtist");
    artist->setFocus();
    QTest::keyClick(artist, Qt::Key_D, Qt::ControlModifier);
    // Ctrl+D offers the folder's parts, upper case in the artist field.
    EXPECT_EQ(offered(dialog), QStringList({"MUSIC", "POP", "80S"})) << "the folder's parts, upper case";
    candidates(dialog)->actions().at(1)->trigger();
    EXPECT_EQ(dialog.Artist(), "POP");
    EXPECT_EQ(dialog.SourceValues(), (std::array<int, 6> {2, 2, 1, 2, 0, 0}));
    candidates(dialog)->hide();

    edit(dialog, "EditYear")->setFocus();
    // The menu is cleared first, so an empty result proves the year offers nothing rather than
    // showing leftover items.
    candidates(dialog)->clear();
    QTest::keyClick(edit(dialog, "EditYear"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(offered(dialog).isEmpty()) << "the year takes no candidates";
}

TEST_F(FormDialogEditMp3Test, AnEmptyFirstPartIsPassedOverButEndsNothing)
{
    TFormDialogEditMp3 dialog;
    const struct {
        const char *fileName;
        QStringList title;
    } cases[] = {
        {"- Song Name.mp3", {"Song Name"}},
        {"Band -  - Song.mp3", {"Band", "Song"}},
        {"Single.mp3", {"Single"}},
        {".mp3", {}},
    };
    showActive(dialog);
    for (const auto &c : cases) {
        dialog.SetFileName(c.fileName);
        candidates(dialog)->clear();
        edit(dialog, "EditTitel")->setFocus();
        QTest::keyClick(edit(dialog, "EditTitel"), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(offered(dialog), c.title) << c.fileName;
        candidates(dialog)->hide();
    }
}

TEST_F(FormDialogEditMp3Test, DraggingTheArtistOntoTheTitleSwapsThem)
{
    TFormDialogEditMp3 dialog;
    dialog.SetArtist("QUEEN");
    dialog.SetTitle("Bohemian Rhapsody - Live at Wembley");
    dialog.show();
    // Dropping the artist onto the title swaps them. The title's part before " - " becomes the
    // artist in capitals, the old artist becomes the title in normal case, and the rest after " -
    // " is dropped.
    EXPECT_TRUE(drop(edit(dialog, "EditTitel"), "EditArtist"));
    EXPECT_EQ(dialog.Artist(), "BOHEMIAN RHAPSODY") << "the first part of the title, upper case";
    EXPECT_EQ(dialog.Title(), "Queen");
    EXPECT_TRUE(dialog.Modified());
    EXPECT_EQ(dialog.SourceValues(), (std::array<int, 6> {3, 0, 3, 0, 0, 0}));

    // Swapping back restores the artist but leaves the shortened title, so a title with a second
    // part does not survive a swap and a swap back.
    EXPECT_TRUE(drop(edit(dialog, "EditArtist"), "EditTitel"));
    EXPECT_EQ(dialog.Artist(), "QUEEN");
    EXPECT_EQ(dialog.Title(), "Bohemian Rhapsody");

    showActive(dialog);
    edit(dialog, "EditArtist")->setFocus();
    QAction *change = dialog.findChild<QAction *>("ActionChange");
    EXPECT_TRUE(change->isEnabled());
    // Ctrl+S runs the same swap through ActionChange, which is enabled only while the artist or
    // the title has the focus.
    QTest::keyClick(edit(dialog, "EditArtist"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialog.Artist(), "BOHEMIAN RHAPSODY") << "Ctrl+S swaps too";
    edit(dialog, "EditAlbum")->setFocus();
    EXPECT_FALSE(change->isEnabled()) << "only while the artist or the title has the focus";
}

TEST_F(FormDialogEditMp3Test, TheAlbumTakesOnlyTheNameLabels)
{
    TFormDialogEditMp3 dialog;
    dialog.SetPath("/music/Greatest Hits - 1999/");
    dialog.SetFileName("Abba - Waterloo.mp3");
    dialog.show();
    const struct {
        const char *target, *source;
        bool accepted;
    } cases[] = {
        {"EditAlbum", "EditArtist", false},
        {"EditAlbum", "EditTitel", false},
        {"EditAlbum", "LabelFileName", true},
        {"EditAlbum", "LabelPath", true},
        {"EditArtist", "LabelPath", true},
        {"EditTitel", "LabelFileName", true},
        {"EditYear", "LabelFileName", false},
        {"EditAlbum", "ButtonOk", false},
        {"EditAlbum", "", false},
    };
    // With release false only the drag enter is judged. The album accepts the two name labels but
    // not the artist or title fields; the artist and title accept the labels; the year accepts
    // none; an unknown or empty source is refused.
    for (const auto &c : cases)
        EXPECT_EQ(drop(edit(dialog, c.target), c.source, false), c.accepted) << c.target << " <- " << c.source;

    // A real drop of the path label on the album offers the folder's parts in title case, not in
    // capitals as for the artist.
    ASSERT_TRUE(drop(edit(dialog, "EditAlbum"), "LabelPath"));
    EXPECT_EQ(offered(dialog), QStringList({"Music", "Greatest Hits", "1999"}));
    candidates(dialog)->actions().at(1)->trigger();
    EXPECT_EQ(dialog.Album(), "Greatest Hits");
    EXPECT_EQ(dialog.SourceValues(), (std::array<int, 6> {0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(dialog.Artist(), "") << "a refused drop changes nothing";
}

TEST_F(FormDialogEditMp3Test, LeavingAFieldNormalisesIt)
{
    TFormDialogEditMp3 dialog;
    showActive(dialog);
    // Normalisation runs when the focus leaves a field, and moving the focus to the year does
    // that. The artist also turns to capitals while being typed, so its expected text is
    // normalised from the capitals; a lone "-" in the album is kept.
    const struct {
        const char *field;
        const char *typed;
        QString expected;
    } cases[] = {
        {"EditTitel", "hello   world", NormaliseTitle("hello   world")},
        {"EditArtist", "the band (live)", NormaliseArtist("THE BAND (LIVE)")},
        {"EditAlbum", "best_of", NormaliseTitle("best_of")},
        {"EditAlbum", "-", "-"},
    };
    for (const auto &c : cases) {
        QLineEdit *field = edit(dialog, c.field);
        field->clear();
        field->setFocus();
        type(field, QString::fromUtf8(c.typed));
        edit(dialog, "EditYear")->setFocus();
        EXPECT_EQ(field->text(), c.expected) << c.field << ": " << c.typed;
    }
    EXPECT_NE(NormaliseTitle("hello   world"), "hello   world") << "the case shows a change";
}

TEST_F(FormDialogEditMp3Test, SeveralSongsShowOnlyTheSharedFields)
{
    TFormDialogEditMp3 dialog;
    dialog.SetPath(file("music/"));
    dialog.SetFileName("Band - Song.mp3");
    dialog.SetDuration(SecondsToDays(60));
    dialog.SetBitRate(128);
    dialog.SetTitle("Song");
    dialog.SetYear("");
    // SetMulti comes after the single-song values were set, so the test can check that those
    // values are blanked in this mode.
    dialog.SetMulti(true);
    dialog.SetModified(true);
    // A song with a cover sits at the dialog's path, so a cover not shown here is due to the mode
    // and not a missing picture.
    songWithCover("Band - Song.mp3", 40);
    showActive(dialog);

    const QString several = settings().Text("TXT_MultiSelected");
    EXPECT_TRUE(dialog.windowTitle().endsWith(several));
    EXPECT_TRUE(edit(dialog, "EditTitel")->isReadOnly());
    // The title shows the several-songs text, trimmed, and cannot be edited.
    EXPECT_EQ(dialog.Title(), several.trimmed());
    for (const char *name : {"LabelPath", "LabelFileName", "LabelDuration", "LabelBitRate"})
        EXPECT_TRUE(label(dialog, name)->text().isEmpty()) << name;
    EXPECT_FALSE(dialog.ButtonOk()->isEnabled());
    EXPECT_FALSE(dialog.CoverShown()) << "several songs show no cover";
    EXPECT_FALSE(dialog.findChild<QAction *>("ActionCDDB")->isEnabled());
    // Shortcuts and context menus are removed, and drops and Ctrl+A offer nothing, so no candidate
    // taken from one song can land on several songs.
    for (const char *name : {"ActionFileName", "ActionPathName", "ActionChange"})
        EXPECT_TRUE(dialog.findChild<QAction *>(name)->shortcut().isEmpty()) << name;
    EXPECT_EQ(edit(dialog, "EditArtist")->contextMenuPolicy(), Qt::NoContextMenu);

    EXPECT_FALSE(drop(edit(dialog, "EditTitel"), "EditArtist"));
    EXPECT_FALSE(drop(edit(dialog, "EditAlbum"), "LabelFileName"));
    edit(dialog, "EditArtist")->setFocus();
    QTest::keyClick(edit(dialog, "EditArtist"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(candidates(dialog)->actions().isEmpty());
    EXPECT_EQ(dialog.Year(), "");
}

TEST_F(FormDialogEditMp3Test, TheFrontCoverIsShownWhenTheSongHasOne)
{
    songWithCover("With - Cover.mp3", 400);
    test::WriteMp3(file("music/Without - Cover.mp3"), 30);
    const struct {
        const char *fileName;
        bool shown;
    } cases[] = {{"With - Cover.mp3", true}, {"Without - Cover.mp3", false}, {"Gone.mp3", false}};
    for (const auto &c : cases) {
        TFormDialogEditMp3 dialog;
        dialog.SetPath(file("music/"));
        dialog.SetFileName(c.fileName);
        dialog.show();
        EXPECT_EQ(dialog.CoverShown(), c.shown) << c.fileName;
        if (c.shown) {
            const QPixmap shown = dialog.findChild<QLabel *>("ImageCover")->pixmap();
            // The 400×200 image is scaled to 120×60, keeping its 2:1 shape.
            EXPECT_EQ(shown.width(), 120) << "scaled to fit";
            EXPECT_EQ(shown.height(), 60);
        }
    }
}

TEST_F(FormDialogEditMp3Test, TheSearchShowsByEditorModeAndTextsFollowTheLanguage)
{
    {
        TFormDialogEditMp3 dialog;
        // Mode 0 hides the search button; mode 1 shows it and enables its action.
        dialog.SetEditorMode(0);
        dialog.show();
        EXPECT_TRUE(dialog.findChild<QPushButton *>("ButtonCDDB")->isHidden());
        dialog.SetEditorMode(1);
        EXPECT_FALSE(dialog.findChild<QPushButton *>("ButtonCDDB")->isHidden());
        EXPECT_TRUE(dialog.findChild<QAction *>("ActionCDDB")->isEnabled());
    }
    // Language 1 from here on; the new dialog picks up the English texts.
    settings().SetLanguage(1);
    TFormDialogEditMp3 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Edit MP3-Tag");
    EXPECT_EQ(dialog.findChild<QComboBox *>("ComboBoxNote")->itemText(1), "very well");
    EXPECT_EQ(dialog.findChild<QPushButton *>("ButtonCDDB")->text(), "Search");
    EXPECT_EQ(dialog.findChild<QAction *>("ActionChange")->text(), "Artist <-> Title");
    EXPECT_EQ(label(dialog, "LabelCaptionDuration")->text(), "Durat.:");
}

// The ID3v2 fields as read back from a file.
struct OnDiskTags {
    QString artist, title, album, year, comment;
};

// The view's edit-tags step: the dialog answered by the test as the member
// would answer it.
class EditTagsViewTest : public FormDialogEditMp3Test {
protected:
    QString song(const QString &title, const QString &year, const QString &album)
    {
        // The song is named "Band - <title>.mp3" and tagged with artist BAND and genre Pop; EXPECT
        // rather than ASSERT lets the caller still get the path.
        const QString path = test::WriteMp3(file("music/Band - " + title + ".mp3"), 60);
        EXPECT_TRUE(WriteTags("BAND", title, "", album, year, "Pop", path, ""));
        return path;
    }

    void load(TStringPlayList &view, const QStringList &paths)
    {
        for (const QString &path : paths)
            view.Playlist()->AddFile(path);
        // Events are processed after adding, so the view takes up the new entries before any line
        // is selected.
        QCoreApplication::processEvents();
    }

    // Runs the edit, answering the dialog with `answer` once it shows.
    void editTags(TStringPlayList &view, const std::function<void(TFormDialogEditMp3 &)> &answer)
    {
        bool answered = false;
        QTimer poll;
        // The dialog runs modally inside trigger(). The timer fires in its event loop, answers
        // once and ignores later ticks.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TFormDialogEditMp3 *>(QApplication::activeModalWidget());
            if (!dialog || answered || !dialog->isVisible())
                return;
            answered = true;
            answer(*dialog);
        });
        poll.start(10);
        ASSERT_TRUE(view.EditTagsCommand) << "the view edits tags through the tag editor from the start";
        view.Action("ActionBtnEditMP3")->trigger();
        // This checks that the dialog really appeared and was answered.
        EXPECT_TRUE(answered);
    }

    static OnDiskTags read(const QString &path);
};

// Each call reads the whole file again with TMPEGaudio, so only what is on disk is compared.
OnDiskTags EditTagsViewTest::read(const QString &path)
{
    TMPEGaudio analyser;
    analyser.LoadFromFile(path);
    const TID3v2 &v2 = analyser.ID3v2();
    return {v2.Artist(), v2.Title(), v2.Album(), v2.Year(), v2.Comment()};
}

TEST_F(EditTagsViewTest, OneSongIsFilledFromItsEntryAndWrittenAfterOk)
{
    const QString a = song("One", "1999", "Album");
    const QString b = song("Two", "2001", "Album");
    TStringPlayList view;
    load(view, {a, b});
    view.SelectLines({1});
    editTags(view, [](TFormDialogEditMp3 &dialog) {
        // One selected line opens the single-song mode, filled from that entry, with OK disabled
        // until something changes.
        EXPECT_FALSE(dialog.Multi());
        EXPECT_EQ(dialog.Title(), "Two");
        EXPECT_EQ(dialog.Year(), "2001");
        EXPECT_EQ(dialog.Genre(), "Pop");
        EXPECT_EQ(dialog.Rating(), 0);
        EXPECT_FALSE(dialog.ButtonOk()->isEnabled());
        dialog.findChild<QLineEdit *>("EditTitel")->setText("Second");
        // Choosing rating entry 2 changes the comment the view writes; its exact text is checked
        // after OK.
        dialog.findChild<QComboBox *>("ComboBoxNote")->setCurrentIndex(2);
        dialog.ButtonOk()->click();
    });
    EXPECT_EQ(read(b).title, "Second");
    EXPECT_EQ(read(b).comment, "200+256");
    EXPECT_EQ(read(a).title, "One");
    // The edited line stays current and selected, and the wait window used while writing is closed
    // again.
    EXPECT_EQ(view.Playlist()->CurrentIndex(), 1);
    EXPECT_EQ(view.SelectedLines(), QList<int>({1}));
    EXPECT_EQ(MessageWnd().Depth(), 0) << "the wait window is gone";
    EXPECT_TRUE(boxes.isEmpty());

    // A second run that changes the title and then rejects must leave the file as it was.
    editTags(view, [](TFormDialogEditMp3 &dialog) {
        dialog.findChild<QLineEdit *>("EditTitel")->setText("Third");
        dialog.reject();
    });
    EXPECT_EQ(read(b).title, "Second") << "Cancel changes nothing";
}

TEST_F(EditTagsViewTest, SeveralSongsShareTheirFieldsAndTheFailuresAreToldOnce)
{
    const QString a = song("One", "1999", "Album");
    const QString b = song("Two", "2001", "Album");
    const QString c = song("Three", "1980", "Album");
    TStringPlayList view;
    load(view, {a, b, c});
    QFile::remove(c);
    // A folder takes the third song's place, so writing its tags fails while the other two
    // succeed.
    QDir().mkdir(c); // the song's place taken: its tags cannot be written
    view.SelectLines({0, 1, 2});
    editTags(view, [](TFormDialogEditMp3 &dialog) {
        EXPECT_TRUE(dialog.Multi());
        EXPECT_EQ(dialog.Year(), "") << "the years differ";
        EXPECT_EQ(dialog.Album(), "Album");
        // A "-" in the album clears it on every song. The focus passes through the album to the
        // year, so the album's leave step runs before OK.
        dialog.findChild<QLineEdit *>("EditAlbum")->setText("-");
        dialog.findChild<QLineEdit *>("EditArtist")->setText("OTHERS");
        dialog.findChild<QLineEdit *>("EditAlbum")->setFocus();
        dialog.findChild<QLineEdit *>("EditYear")->setFocus();
        dialog.ButtonOk()->click();
    });
    // The album is empty on disk. Each song keeps its own year because the differing year was left
    // empty; the new shared artist is written and the titles stay.
    EXPECT_EQ(read(a).album, "");
    EXPECT_EQ(read(b).album, "");
    EXPECT_EQ(read(a).year, "1999") << "each keeps its own year";
    EXPECT_EQ(read(b).year, "2001");
    EXPECT_EQ(read(b).artist, "OTHERS");
    EXPECT_EQ(read(b).title, "Two");
    view.Playlist()->Select(2);
    // The entry whose file could not be written keeps its old artist in the playlist.
    EXPECT_EQ(view.Playlist()->Artist(), "BAND") << "the song not written keeps its old values";
    // A single error box names the failed song as the view shows it, with the artist in capitals.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("error:")) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains("BAND - Three")) << boxes.first().toStdString();
    EXPECT_EQ(view.SelectedLines(), QList<int>({0, 1, 2}));
    EXPECT_EQ(MessageWnd().Depth(), 0);
}
