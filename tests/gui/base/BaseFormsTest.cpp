// The base windows: language files, keyboard and wheel behaviour, help
// topics and the button-column dialogs.
#include "gui/base/AppFixture.h"
#include "gui/base/FormDialogOkCancel.h"
#include "gui/base/FormFPDialogGlobal.h"
#include "gui/base/FormFPDialogMain.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <ostream>

// Readable strings in failure messages.
static void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace wc::test {
namespace {

// Shows the window, makes it the active one and waits up to 200 ms for it to be exposed; the key
// and focus tests send their events to widgets of this window.
void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 200));
}

// ---------------------------------------------------------------------------
// Language files

// A window with one child of each kind the language files address; counts
// its RefreshTexts calls and notes the button text each one sees.
class LanguageForm : public TFormFPDialogMain {
public:
    // The object name is cut at its first underscore, so this window reads FormSample.XML in the
    // current language's folder.
    LanguageForm()
        : TFormFPDialogMain(nullptr, QStringLiteral("FormSample_2"))
    {
        setWindowTitle(QStringLiteral("Playlist"));
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Play"), this);
        button->setObjectName(QStringLiteral("ButtonPlay"));
        label = new QLabel(QStringLiteral("Count"), this);
        label->setObjectName(QStringLiteral("LabelCount"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("EditFilter"));
        edit->setPlaceholderText(QStringLiteral("filter"));
        group = new QGroupBox(QStringLiteral("Options"), this);
        group->setObjectName(QStringLiteral("GroupOptions"));
        panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("PanelTop"));
        panel->setToolTip(QStringLiteral("panel"));
        // The casts give the braced list one element type so the range-for can walk it.
        for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(label), static_cast<QWidget *>(edit),
                 static_cast<QWidget *>(group), static_cast<QWidget *>(panel)})
            layout->addWidget(w);
        // Called once every child exists, so a language file already on disk reaches all of them;
        // the creation test expects the button translated and one refresh when the constructor
        // returns.
        FinishCreate();
    }

    // Counts each call and keeps the button text seen at that moment, which proves whether it ran
    // before or after the captions were set.
    void RefreshTexts() override
    {
        ++refreshes;
        seenByRefresh = button->text();
    }

    QPushButton *button;
    QLabel *label;
    QLineEdit *edit;
    QGroupBox *group;
    QFrame *panel;
    int refreshes = 0;
    QString seenByRefresh;
};

// One entry for each of LanguageForm's five children, plus ButtonMissing, which names no child;
// applying the file still sets all the others.
const QByteArray kPlaylistFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window Name="FormSample" Caption="Wiedergabeliste">
  <Component Name="ButtonPlay" Caption="Abspielen" Hint="Wiedergabe starten"/>
  <Component Name="LabelCount" Caption="Anzahl" Hint="Titel in der Liste"/>
  <Component Name="EditFilter" placeholderText="Suchbegriff"/>
  <Component Name="GroupOptions" Caption="Optionen"/>
  <Component Name="PanelTop" Hint="Kopfzeile"/>
  <Component Name="ButtonMissing" Caption="gibt es nicht"/>
</Window>
)";

class BaseFormLanguageTest : public AppTest {
protected:
    // The file FormSample_2 maps to, in the folder of the current language.
    QString playlistFile() { return settings().LanguageFolder() + QStringLiteral("FormSample.XML"); }
};

TEST_F(BaseFormLanguageTest, LanguageFileIsNamedAfterTheObjectNameUpToTheFirstUnderscore)
{
    // Each object name maps to the file named up to its first underscore; "FormExport_a_b" gives
    // FormExport.XML, and a name without an underscore is kept whole.
    const struct {
        const char *objectName;
        const char *file;
    } cases[] = {
        {"FormPlaylist_2", "FormPlaylist.XML"},
        {"FormPlaylist", "FormPlaylist.XML"},
        {"FormExport_a_b", "FormExport.XML"},
    };
    for (const auto &c : cases) {
        TFormFPDialogMain form(nullptr, QString::fromLatin1(c.objectName));
        EXPECT_EQ(form.LanguageFile(), programDir() + QStringLiteral("Languages/0/") + QString::fromLatin1(c.file))
            << c.objectName;
    }
    // Switching the language changes only the numbered folder, from Languages/0 to Languages/1.
    settings().SetLanguage(1);
    TFormFPDialogMain form(nullptr, QStringLiteral("FormPlaylist_2"));
    EXPECT_EQ(form.LanguageFile(), programDir() + QStringLiteral("Languages/1/FormPlaylist.XML"));
}

// A window built without a name takes its class name without the leading T; the two dialogs then
// find their language files in the copied data.
TEST_F(BaseFormLanguageTest, WindowsWithoutANameAreNamedAfterTheirClass)
{
    TFormFPDialogMain main;
    TFormFPDialogGlobal global;
    TFormDialogOkCancel okCancel;
    EXPECT_EQ(main.objectName(), QStringLiteral("FormFPDialogMain"));
    EXPECT_EQ(global.objectName(), QStringLiteral("FormFPDialogGlobal"));
    EXPECT_EQ(okCancel.objectName(), QStringLiteral("FormDialogOkCancel"));
    EXPECT_TRUE(QFileInfo::exists(global.LanguageFile())) << global.LanguageFile().toStdString();
    EXPECT_TRUE(QFileInfo::exists(okCancel.LanguageFile())) << okCancel.LanguageFile().toStdString();
}

TEST_F(BaseFormLanguageTest, ApplyLanguageSetsCaptionsAndHintsOfNamedObjects)
{
    LanguageForm form;
    ASSERT_EQ(form.refreshes, 0);
    // The file is written after construction, so FinishCreate found none and the refresh count is
    // still 0; ApplyLanguage must bring it to exactly 1.
    writeFile(playlistFile(), kPlaylistFile);

    ApplyLanguage(&form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Wiedergabeliste"));
    EXPECT_EQ(form.button->text(), QStringLiteral("Abspielen"));
    EXPECT_EQ(form.button->toolTip(), QStringLiteral("Wiedergabe starten"));
    // A Hint fills both the tool tip and the status tip.
    EXPECT_EQ(form.button->statusTip(), QStringLiteral("Wiedergabe starten"));
    EXPECT_EQ(form.label->text(), QStringLiteral("Anzahl"));
    EXPECT_EQ(form.label->toolTip(), QStringLiteral("Titel in der Liste"));
    // A group box's Caption goes to its title.
    EXPECT_EQ(form.group->title(), QStringLiteral("Optionen"));
    // Not a translated property by default.
    EXPECT_EQ(form.edit->placeholderText(), QStringLiteral("filter"));
    // Plain panels keep what code gives them (a QLabel is a QFrame too, but
    // only the exact class counts).
    EXPECT_EQ(form.panel->toolTip(), QStringLiteral("panel"));

    EXPECT_EQ(form.refreshes, 1);
    EXPECT_EQ(form.seenByRefresh, QStringLiteral("Abspielen")) << "RefreshTexts runs after the file was applied";
}

// The window's own lists steer what is translated: adding placeholderText translates the edit,
// removing Hint leaves tool tips unset, and excluding QLabel leaves the label's "Count".
TEST_F(BaseFormLanguageTest, ApplyLanguageFollowsTheWindowsPropertyAndClassLists)
{
    LanguageForm form;
    writeFile(playlistFile(), kPlaylistFile);
    form.TranslatedProperties << QStringLiteral("placeholderText");
    form.TranslatedProperties.removeAll(QStringLiteral("Hint"));
    form.ExcludedClasses << QStringLiteral("QLabel");

    ApplyLanguage(&form);

    EXPECT_EQ(form.edit->placeholderText(), QStringLiteral("Suchbegriff"));
    EXPECT_EQ(form.button->text(), QStringLiteral("Abspielen"));
    // With Hint removed, the button's tool tip stays empty even though the file has one.
    EXPECT_EQ(form.button->toolTip(), QString());
    EXPECT_EQ(form.label->text(), QStringLiteral("Count"));
}

TEST_F(BaseFormLanguageTest, LanguageFileIsAppliedWhenTheWindowIsCreated)
{
    writeFile(playlistFile(), kPlaylistFile);
    LanguageForm form;
    EXPECT_EQ(form.button->text(), QStringLiteral("Abspielen"));
    EXPECT_EQ(form.refreshes, 1);
}

// With no file, no text changes and RefreshTexts is never called; ApplyLanguageFile also reports
// failure by returning false.
TEST_F(BaseFormLanguageTest, WithoutTheFileNothingChanges)
{
    LanguageForm form;
    ASSERT_FALSE(QFileInfo::exists(form.LanguageFile()));
    ApplyLanguage(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Playlist"));
    EXPECT_EQ(form.button->text(), QStringLiteral("Play"));
    EXPECT_EQ(form.button->toolTip(), QString());
    EXPECT_EQ(form.label->text(), QStringLiteral("Count"));
    EXPECT_EQ(form.refreshes, 0);
    EXPECT_FALSE(ApplyLanguageFile(&form, form.LanguageFile(), form.TranslatedProperties, form.ExcludedClasses));
}

// The dialog's button texts come from the copied data, German in language 0 and English in
// language 1; `other` is never shown, yet ApplyLanguageToAll must retranslate it too.
TEST_F(BaseFormLanguageTest, SwitchingLanguageRetranslatesOpenWindows)
{
    TFormFPDialogGlobal dialog;
    showActive(dialog);
    LanguageForm other;
    // Written only to the language 1 folder, so `other` changes only once language 1 is chosen.
    writeFile(programDir() + QStringLiteral("Languages/1/FormSample.XML"),
        QByteArray(kPlaylistFile).replace("Abspielen", "Play it"));
    EXPECT_EQ(dialog.ButtonBack()->text(), QStringLiteral("Zurück"));

    settings().SetLanguage(1);
    ApplyLanguageToAll();
    EXPECT_EQ(dialog.ButtonBack()->text(), QStringLiteral("Back"));
    EXPECT_EQ(dialog.ButtonBack()->toolTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.ButtonHelp()->text(), QStringLiteral("Help"));
    EXPECT_EQ(dialog.ButtonVideo()->toolTip(), QStringLiteral("Watch the video"));
    EXPECT_EQ(other.button->text(), QStringLiteral("Play it")) << "hidden windows too";

    settings().SetLanguage(0);
    ApplyLanguageToAll();
    EXPECT_EQ(dialog.ButtonBack()->text(), QStringLiteral("Zurück"));
    EXPECT_EQ(dialog.ButtonHelp()->text(), QStringLiteral("Hilfe"));
}

// A dialog created after the switch starts in language 1 without a call to ApplyLanguageToAll.
TEST_F(BaseFormLanguageTest, ButtonDialogsTakeTheCurrentLanguageWhenCreated)
{
    settings().SetLanguage(1);
    TFormFPDialogGlobal global;
    TFormDialogOkCancel okCancel;
    EXPECT_EQ(global.ButtonBack()->text(), QStringLiteral("Back"));
    EXPECT_EQ(okCancel.ButtonBack()->text(), QStringLiteral("Back"));
    EXPECT_EQ(okCancel.ButtonExpert()->text(), QStringLiteral("Expert"));
}

// ---------------------------------------------------------------------------
// Keyboard and wheel

class BaseFormKeysTest : public AppTest {
protected:
    // Builds two edits, a button and a three-row list inside the form before showing it, so every
    // test starts with an active window whose children can take focus.
    void SetUp() override
    {
        AppTest::SetUp();
        auto *layout = new QVBoxLayout(&form);
        first = new QLineEdit(&form);
        second = new QLineEdit(&form);
        button = new QPushButton(QStringLiteral("Los"), &form);
        list = new QListWidget(&form);
        list->addItems({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
        layout->addWidget(list);
        showActive(form);
    }

    // Gives w the focus; false when the platform does not report it.
    static bool focus(QWidget *w)
    {
        // Some platforms do not move focus while the window is inactive; callers assert on the
        // result so such a failure is reported as focus trouble rather than a wrong key result.
        w->setFocus(Qt::OtherFocusReason);
        return QApplication::focusWidget() == w;
    }

    // A vertical wheel event at (5, 5) in the target, with angleY as the angle delta and no pixel
    // delta, sent straight to the target without the event queue; 120 is one notch.
    static void sendWheel(QWidget *target, int angleY)
    {
        const QPointF pos(5, 5);
        QWheelEvent wheel(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }

    TFormFPDialogMain form;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    QPushButton *button = nullptr;
    QListWidget *list = nullptr;
};

// Enter and keypad Enter move forward like Tab, Shift+Enter moves back, and with Ctrl or Alt held
// the focus stays on the first edit.
TEST_F(BaseFormKeysTest, EnterMovesFocusLikeTab)
{
    QLineEdit *const edits[] = {first, second};
    const struct {
        const char *name;
        int from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int to;
    } cases[] = {
        {"Enter", 0, Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", 0, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Shift+Enter", 1, Qt::Key_Return, Qt::ShiftModifier, 0},
        {"Ctrl+Enter", 0, Qt::Key_Return, Qt::ControlModifier, 0},
        {"Alt+Enter", 0, Qt::Key_Return, Qt::AltModifier, 0},
    };
    for (const auto &c : cases) {
        QWidget *from = edits[c.from];
        ASSERT_TRUE(focus(from)) << c.name;
        QTest::keyClick(from, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), edits[c.to]) << c.name;
    }
}

// On a button, Enter clicks it once and the focus does not move on.
TEST_F(BaseFormKeysTest, EnterOnAButtonClicksIt)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    ASSERT_TRUE(focus(button));
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

// With EnterAsTab off the edit handles the key itself, so returnPressed fires once and the focus
// stays.
TEST_F(BaseFormKeysTest, EnterStaysInPlaceWhenSwitchedOff)
{
    form.EnterAsTab = false;
    ASSERT_TRUE(focus(first));
    QSignalSpy returned(first, &QLineEdit::returnPressed);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(returned.count(), 1) << "the edit gets the key itself";
}

TEST_F(BaseFormKeysTest, TabStillWorks)
{
    ASSERT_TRUE(focus(first));
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

// One notch down (-120) moves the current row from 1 to 2, and one notch up (120) moves it from 1
// to 0, as the Down and Up arrows would.
TEST_F(BaseFormKeysTest, WheelActsAsArrowKeys)
{
    const struct {
        int angle;
        int row;
    } cases[] = {{-120, 2}, {120, 0}};
    for (const auto &c : cases) {
        ASSERT_TRUE(focus(list));
        list->setCurrentRow(1);
        sendWheel(list->viewport(), c.angle);
        EXPECT_EQ(list->currentRow(), c.row) << "angle " << c.angle;
    }
}

// The wheel event goes to the first edit, yet the list moves from row 1 to 2 because the list
// holds the focus.
TEST_F(BaseFormKeysTest, WheelGoesToTheFocusedWidget)
{
    ASSERT_TRUE(focus(list));
    list->setCurrentRow(1);
    sendWheel(first, -120);
    EXPECT_EQ(list->currentRow(), 2);
}

// With WheelAsArrows off the list just scrolls and its current row stays at 1.
TEST_F(BaseFormKeysTest, WheelScrollsNormallyWhenSwitchedOff)
{
    form.WheelAsArrows = false;
    ASSERT_TRUE(focus(list));
    list->setCurrentRow(1);
    sendWheel(list->viewport(), -120);
    EXPECT_EQ(list->currentRow(), 1);
}

// `form` keeps EnterAsTab on while `other` turns it off; if form's key handling reached other
// windows, Enter would move the focus from edit to next.
TEST_F(BaseFormKeysTest, OtherWindowsAreLeftAlone)
{
    TFormFPDialogMain other;
    auto *edit = new QLineEdit(&other);
    auto *next = new QLineEdit(&other);
    auto *layout = new QVBoxLayout(&other);
    layout->addWidget(edit);
    layout->addWidget(next);
    other.EnterAsTab = false;
    showActive(other);
    ASSERT_TRUE(focus(edit));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the first window must not act for the second";
}

// ---------------------------------------------------------------------------
// Help topics

class BaseFormHelpTest : public AppTest {
protected:
    // Runs before the settings load. In [HELP], MP3TagDLG points to the key Other, which points to
    // page.html; CopyDLG has only a [HELP] entry.
    void prepareProgramDir() override
    {
        writeFile(programDir() + QStringLiteral("Help.ini"),
            "[HELP]\n"
            "MP3TagDLG=Other\n"
            "Other=page.html\n"
            "CopyDLG=copy.html\n"
            "[VIDEO]\n"
            "MP3TagDLG=film.html\n"
            "[EXPERT]\n"
            "MP3TagDLG=expert.html\n");
    }
    // Removes the INI after the settings have loaded, so the tests see how lookups behave when the
    // file goes away.
    void removeHelpIni() { ASSERT_TRUE(QFile::remove(settings().HelpIniFile())); }
};

// The [HELP] value of MP3TagDLG is looked up again as a key: MP3TagDLG gives Other, and Other
// gives page.html.
TEST_F(BaseFormHelpTest, HelpKeysAreResolvedTwice)
{
    TFormFPDialogMain form;
    form.SetHelpKeys(QStringLiteral("MP3TagDLG"));
    EXPECT_EQ(form.HelpTopic, QStringLiteral("page.html"));
    EXPECT_EQ(form.VideoTopic, QStringLiteral("film.html"));
    EXPECT_EQ(form.ExpertPage, QStringLiteral("expert.html"));
}

// CopyDLG has no [VIDEO] or [EXPERT] entry, so those topics come out empty.
TEST_F(BaseFormHelpTest, HelpKeysWithoutEntriesGiveEmptyTopics)
{
    TFormFPDialogMain form;
    form.SetHelpKeys(QStringLiteral("CopyDLG"));
    EXPECT_EQ(form.HelpTopic, QStringLiteral("copy.html"));
    EXPECT_EQ(form.VideoTopic, QString());
    EXPECT_EQ(form.ExpertPage, QString());
}

// Section and key are matched regardless of case; a missing key or a missing section gives the key
// itself back.
TEST_F(BaseFormHelpTest, HelpValueGivesTheKeyWhenMissing)
{
    const struct {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"HELP", "Other", "page.html"},
        {"help", "other", "page.html"},
        {"HELP", "NoSuchDLG", "NoSuchDLG"},
        {"NOSECTION", "Other", "Other"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(settings().HelpValue(QString::fromLatin1(c.section), QString::fromLatin1(c.key)),
            QString::fromLatin1(c.value))
            << c.section << "/" << c.key;
    }
}

// Without the INI every lookup is empty; SetHelpKeys then keeps the earlier topics, while
// SetHelpTopic sets the topic to the empty result.
TEST_F(BaseFormHelpTest, WithoutTheHelpIniEverythingIsEmpty)
{
    removeHelpIni();
    EXPECT_EQ(settings().HelpValue(QStringLiteral("HELP"), QStringLiteral("Other")), QString());
    TFormFPDialogMain form;
    form.HelpTopic = QStringLiteral("before");
    form.SetHelpKeys(QStringLiteral("MP3TagDLG"));
    EXPECT_EQ(form.HelpTopic, QStringLiteral("before")) << "no INI: the topics stay";
    form.SetHelpTopic(QStringLiteral("Other"));
    EXPECT_EQ(form.HelpTopic, QString());
}

// The INI is changed after the settings loaded, and the new value is still seen.
TEST_F(BaseFormHelpTest, HelpIniIsReadAgainOnEachLookUp)
{
    writeFile(settings().HelpIniFile(), "[HELP]\nOther=changed.html\n");
    EXPECT_EQ(settings().HelpValue(QStringLiteral("HELP"), QStringLiteral("Other")), QStringLiteral("changed.html"));
}

// ---------------------------------------------------------------------------
// Button-column dialogs

using BaseFormGlobalTest = BaseFormHelpTest;

// The button shows exactly when the topic is non-empty; MP3TagDLG resolves to film.html, and
// "film.html" has no entry, so it comes back as itself and still shows the button.
TEST_F(BaseFormGlobalTest, VideoButtonShowsExactlyWithAVideoTopic)
{
    TFormFPDialogGlobal dialog;
    showActive(dialog);
    EXPECT_FALSE(dialog.ButtonVideo()->isVisible());
    EXPECT_FALSE(dialog.ButtonExpert()->isVisible());

    const struct {
        const char *key;
        bool visible;
    } cases[] = {{"MP3TagDLG", true}, {"", false}, {"film.html", true}, {"", false}};
    for (const auto &c : cases) {
        dialog.SetVideoTopic(QString::fromLatin1(c.key));
        EXPECT_EQ(dialog.ButtonVideo()->isVisible(), c.visible) << "'" << c.key << "'";
        EXPECT_EQ(dialog.VideoTopic.isEmpty(), !c.visible);
    }

    // Once the INI is gone the key resolves to an empty topic, which hides the button again.
    removeHelpIni();
    dialog.SetVideoTopic(QStringLiteral("MP3TagDLG"));
    EXPECT_FALSE(dialog.ButtonVideo()->isVisible()) << "no help INI, no topic";
}

// Same rule for the expert page: a key or a direct page shows the button and an empty page hides
// it, and no expert window is opened along the way.
TEST_F(BaseFormGlobalTest, ExpertButtonShowsExactlyWithAnExpertPage)
{
    TFormFPDialogGlobal dialog;
    showActive(dialog);
    const struct {
        const char *page;
        bool visible;
    } cases[] = {{"MP3TagDLG", true}, {"", false}, {"direct.html", true}, {"", false}};
    for (const auto &c : cases) {
        dialog.SetExpertPage(QString::fromLatin1(c.page));
        EXPECT_EQ(dialog.ButtonExpert()->isVisible(), c.visible) << "'" << c.page << "'";
    }
    EXPECT_EQ(TFormFPDialogMain::ExpertWindow(), nullptr) << "setting a page opens no expert window";
}

// For MP3TagDLG both [VIDEO] and [EXPERT] have entries, so both buttons show; CopyDLG has neither,
// so both stay hidden.
TEST_F(BaseFormGlobalTest, HelpKeysShowTheButtons)
{
    TFormFPDialogGlobal dialog;
    showActive(dialog);
    dialog.SetHelpKeys(QStringLiteral("MP3TagDLG"));
    EXPECT_TRUE(dialog.ButtonVideo()->isVisible());
    EXPECT_TRUE(dialog.ButtonExpert()->isVisible());
    EXPECT_EQ(dialog.HelpTopic, QStringLiteral("page.html"));

    TFormFPDialogGlobal plain;
    showActive(plain);
    plain.SetHelpKeys(QStringLiteral("CopyDLG"));
    EXPECT_FALSE(plain.ButtonVideo()->isVisible());
    EXPECT_FALSE(plain.ButtonExpert()->isVisible());
}

// The first argument of finished is the result code: Back gives Rejected, Ok gives Accepted, and
// each click hides the dialog.
TEST_F(BaseFormGlobalTest, BackRejectsAndOkAccepts)
{
    TFormFPDialogGlobal global;
    showActive(global);
    QSignalSpy globalFinished(&global, &QDialog::finished);
    global.ButtonBack()->click();
    ASSERT_EQ(globalFinished.count(), 1);
    EXPECT_EQ(globalFinished.first().first().toInt(), int(QDialog::Rejected));
    EXPECT_FALSE(global.isVisible());

    const struct {
        const char *button;
        int result;
    } cases[] = {{"ButtonOk", QDialog::Accepted}, {"ButtonBack", QDialog::Rejected}};
    for (const auto &c : cases) {
        TFormDialogOkCancel dialog;
        showActive(dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // The buttons are found by object name, so these names must stay as they are.
        auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        ASSERT_EQ(finished.count(), 1) << c.button;
        EXPECT_EQ(finished.first().first().toInt(), c.result) << c.button;
        EXPECT_FALSE(dialog.isVisible());
    }
}

// Ok is the default button, and Back has auto-default turned off.
TEST_F(BaseFormGlobalTest, OkIsTheDefaultButton)
{
    TFormDialogOkCancel dialog;
    EXPECT_TRUE(dialog.ButtonOk()->isDefault());
    EXPECT_FALSE(dialog.ButtonBack()->autoDefault());
}

} // namespace
} // namespace wc::test
