/*
 * Tests the settings dialog against the INI file on disk, read through the fixture's stored(),
 * which gives "(none)" for a missing key. Two storing rules are checked. Folders, the automatic
 * bit rate and the number fields are written only when the dialog is accepted. Format, fixed bit
 * rate, start options, autostart, language, device and input are written the moment the control
 * changes and survive a cancel. Further tests cover the autostart entry under the fixture's
 * XDG_CONFIG_HOME, translation of other open windows, device lists from the player, the main
 * window's dialog hooks, the password hint and keyboard access.
 */
#include "gui/settings/FormDialogSettings.h"
#include "config/FakeSecretStore.h"
#include "gui/settings/FormDialogLame.h"
#include "gui/settings/SettingsFixture.h"
#include "gui/shell/FormStart.h"
#include "platform/AutostartEntry.h"
#include "recorder/engine/CaptureSource.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace wc;

namespace {

class SettingsDialogTest : public test::SettingsWindowTest { };

// The fields that only OK stores: how a test changes each, and the key the
// new value lands in.
struct OkField {
    // The INI section and key the accepted value has to land in.
    const char *section, *key;
    // Edits the matching control of a live dialog; value is the text the key must hold after OK.
    std::function<void(TFormDialogSettings &)> change;
    QString value;
};

// Built per test because the folder values lie in the test's own temporary folder. Each value must
// differ from what the file holds beforehand, or the check after Escape would fail.
QList<OkField> OkFields(const QString &music, const QString &playlists)
{
    return {
        {"PATHES", "Music", [music](TFormDialogSettings &d) { d.DirectoryEditMusic()->setText(music); }, music},
        {"PATHES", "PlayLists", [playlists](TFormDialogSettings &d) { d.DirectoryEditPlaylists()->setText(playlists); },
            playlists},
        {"RECORDER", "AutoBitrate", [](TFormDialogSettings &d) { d.CheckBoxAutoBitrate()->setChecked(false); }, "0"},
        {"RECORDER", "MinDuration", [](TFormDialogSettings &d) { d.SpinEditMinDuration()->setValue(95); }, "95"},
        {"RECORDER", "Stillness", [](TFormDialogSettings &d) { d.SpinEditStillness()->setValue(2500); }, "2500"},
        {"RECORDER", "NetBuffer", [](TFormDialogSettings &d) { d.SpinEditNetBuffer()->setValue(3000); }, "3000"},
    };
}

} // namespace

TEST_F(SettingsDialogTest, FoldersAutoBitrateAndNumbersAreStoredByOkOnlyAndShownAgain)
{
    const QList<OkField> fields = OkFields(file("Songs"), file("Lists"));
    {
        TFormDialogSettings dialog;
        dialog.show();
        for (const OkField &field : fields)
            field.change(dialog);
        // Escape rejects the dialog, and the block then destroys it before the file is read, so a
        // write made on destruction would also show up below.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    for (const OkField &field : fields)
        EXPECT_NE(stored(field.section, field.key), field.value) << field.key << " stored by Escape";

    {
        TFormDialogSettings dialog;
        dialog.show();
        for (const OkField &field : fields)
            field.change(dialog);
        // Focus moves to OK first so that Return is pressed on the button itself and accepts the
        // dialog.
        dialog.ButtonOk()->setFocus();
        QTest::keyClick(dialog.ButtonOk(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    for (const OkField &field : fields)
        EXPECT_EQ(stored(field.section, field.key), field.value) << field.key;
    // Lists/Backup must exist too: storing the playlist folder also makes a Backup folder inside
    // it.
    EXPECT_TRUE(QFileInfo(file("Songs")).isDir()) << "the store makes the folder";
    EXPECT_TRUE(QFileInfo(file("Lists/Backup")).isDir());

    // A new dialog reads its fields from the settings, so the accepted values must come back.
    // cleanPath is used because the stored folder text can carry a trailing separator that file()
    // lacks.
    TFormDialogSettings again;
    EXPECT_EQ(again.DirectoryEditMusic()->text(), settings().MusicDir());
    EXPECT_EQ(QDir::cleanPath(again.DirectoryEditMusic()->text()), file("Songs"));
    EXPECT_EQ(QDir::cleanPath(again.DirectoryEditPlaylists()->text()), file("Lists"));
    EXPECT_FALSE(again.CheckBoxAutoBitrate()->isChecked());
    EXPECT_TRUE(again.ComboBoxBitrate()->isEnabled()) << "a fixed bit rate is chosen without the automatic one";
    EXPECT_EQ(again.SpinEditMinDuration()->value(), 95);
    EXPECT_EQ(again.SpinEditStillness()->value(), 2500);
    EXPECT_EQ(again.SpinEditNetBuffer()->value(), 3000);
}

TEST_F(SettingsDialogTest, AFolderThatCannotBeMadeLeavesTheStoredOne)
{
    const QString before = settings().MusicDir();
    // A plain file where a folder is expected makes plain-file/Songs impossible to create.
    writeFile(file("plain-file"), "x");
    TFormDialogSettings dialog;
    dialog.DirectoryEditMusic()->setText(file("plain-file/Songs"));
    // accept() runs the storing path without showing the dialog; the music folder must stay the
    // old one, and the key stays absent from the file.
    dialog.accept();
    EXPECT_EQ(settings().MusicDir(), before);
    EXPECT_EQ(stored("PATHES", "Music"), "(none)");
}

// Format, fixed bit rate and the start options count the moment they are
// chosen, also when the dialog is then cancelled.
TEST_F(SettingsDialogTest, ChoicesAreStoredAtOnceAndStayWhenCancelled)
{
    TFormDialogSettings dialog;
    dialog.show();
    // The format box is disabled yet holds four entries; setting its index from code below still
    // stores the choice at once.
    EXPECT_FALSE(dialog.ComboBoxFormat()->isEnabled());
    EXPECT_EQ(dialog.ComboBoxFormat()->count(), 4);
    EXPECT_EQ(dialog.ComboBoxBitrate()->itemText(9), "320");
    EXPECT_EQ(dialog.ComboBoxBitrate()->isEnabled(), !settings().AutoBitrate());
    // Flipping the check box flips the bit rate box's enabled state at once, but the AutoBitrate
    // key itself stays unwritten until OK, as checked after the reject.
    dialog.CheckBoxAutoBitrate()->setChecked(!settings().AutoBitrate());
    EXPECT_EQ(dialog.ComboBoxBitrate()->isEnabled(), settings().AutoBitrate()) << "follows the box at once";

    dialog.ComboBoxFormat()->setCurrentIndex(2);
    // Format and bit rate are stored as indexes: index 2 is written as "2" and index 5 as "5", not
    // as a rate.
    dialog.ComboBoxBitrate()->setCurrentIndex(5);
    // Each start option pairs its check box with its LOGIN key and a getter for the setting in
    // memory; one click must change both.
    const struct {
        QCheckBox *box;
        const char *key;
        std::function<bool()> setting;
    } options[] = {
        {dialog.CheckBoxAutoLogin(), "AutoLogin", [this] { return settings().AutoLogin(); }},
        {dialog.CheckBoxStartMainPage(), "StartMainPage", [this] { return settings().StartMainPage(); }},
        {dialog.CheckBoxStartMinimized(), "StartMinimized", [this] { return settings().StartMinimized(); }},
        {dialog.CheckBoxStartRecSongs(), "StartRecSongs", [this] { return settings().StartRecSongs(); }},
    };
    for (const auto &option : options) {
        // A new settings file has every start option off, so each click below turns one on.
        ASSERT_FALSE(option.box->isChecked()) << option.key;
        QTest::mouseClick(option.box, Qt::LeftButton); // the text toggles it as well
        EXPECT_TRUE(option.setting()) << option.key;
        EXPECT_EQ(stored("LOGIN", option.key), "1") << option.key;
    }
    // Unchecking is also stored at once, as "0".
    dialog.CheckBoxStartMinimized()->setChecked(false);
    EXPECT_EQ(stored("LOGIN", "StartMinimized"), "0");
    // Rejecting afterwards must undo none of the instant writes checked below.
    dialog.reject();

    EXPECT_EQ(stored("RECORDER", "Encoder"), "2");
    EXPECT_EQ(stored("RECORDER", "Bitrate"), "5");
    EXPECT_EQ(stored("RECORDER", "AutoBitrate"), "(none)") << "the automatic bit rate waits for OK";
    EXPECT_EQ(stored("LOGIN", "StartRecSongs"), "1");
}

TEST_F(SettingsDialogTest, StartWithTheSystemWritesAndRemovesTheAutostartEntry)
{
    const AutostartEntry entry;
    // The fixture points XDG_CONFIG_HOME at the test's xdg-config folder, so the entry is written
    // under autostart in there.
    ASSERT_EQ(entry.Path(), file("xdg-config/autostart/fm.wavecatchery.Wavecatchery.desktop"));
    TFormDialogSettings dialog;
    dialog.CheckBoxStartWithOS()->setChecked(true);
    ASSERT_TRUE(entry.Exists());
    // The Exec line must be exactly what ExecValue builds from this test program's path, and the
    // newline before it makes it a whole line.
    EXPECT_TRUE(test::TempDir::read(entry.Path())
                    .contains("\nExec=" + AutostartEntry::ExecValue(QCoreApplication::applicationFilePath()).toUtf8()));
    EXPECT_TRUE(settings().StartWithOS());
    EXPECT_EQ(stored("LOGIN", "StartWithOS"), "1");

    dialog.CheckBoxStartWithOS()->setChecked(false);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(settings().StartWithOS());
    EXPECT_EQ(stored("LOGIN", "StartWithOS"), "0");

    // The desktop's folder cannot be made: the box goes back and the
    // setting stays as it was.
    writeFile(file("blocked"), "x");
    // From here the desktop's configuration folder would lie inside a plain file, so the next
    // attempt to write the entry fails. The fixture's TearDown restores the variable.
    qputenv("XDG_CONFIG_HOME", file("blocked").toUtf8());
    dialog.CheckBoxStartWithOS()->setChecked(true);
    // A failed write puts the box back unchecked and leaves both the setting and the stored key at
    // "0".
    EXPECT_FALSE(dialog.CheckBoxStartWithOS()->isChecked());
    EXPECT_FALSE(settings().StartWithOS());
    EXPECT_EQ(stored("LOGIN", "StartWithOS"), "0");
}

TEST_F(SettingsDialogTest, ChoosingALanguageTranslatesEveryOpenWindowAtOnceAndStaysAfterCancel)
{
    // The expected texts below assume the fixture starts on language 0, whose tab reads
    // "Allgemein".
    ASSERT_EQ(settings().Language(), 0);
    // A second dialog is kept open to show that the change reaches every open window, not only the
    // settings dialog.
    TFormDialogLame other;
    other.show();
    TFormDialogSettings dialog;
    dialog.show();
    EXPECT_EQ(dialog.PageControl()->tabText(0), "Allgemein");
    EXPECT_EQ(dialog.ComboBoxLanguage()->itemText(1), "englisch");
    EXPECT_EQ(other.ButtonNext()->text().remove('&'), "weiter");

    dialog.PageControl()->setCurrentIndex(TFormDialogSettings::PageGeneral);
    dialog.ComboBoxLanguage()->setFocus();
    // Down on the focused combo box moves it from index 0 to 1; that step alone switches, stores
    // and applies the language.
    QTest::keyClick(dialog.ComboBoxLanguage(), Qt::Key_Down);
    EXPECT_EQ(settings().Language(), 1);
    EXPECT_EQ(stored("GLOBAL", "Language"), "1");
    EXPECT_EQ(other.ButtonNext()->text().remove('&'), "Next") << "another open window";
    EXPECT_EQ(dialog.PageControl()->tabText(0), "General");
    EXPECT_EQ(dialog.ComboBoxLanguage()->itemText(0), "German");
    EXPECT_EQ(dialog.ComboBoxLanguage()->currentIndex(), 1);
    EXPECT_EQ(dialog.CheckBoxStartWithOS()->text().remove('&'), "Start with the system");
    // The label must show the table's current text, and its English start shows that the new table
    // was loaded.
    EXPECT_EQ(dialog.LabelPasswordKept()->text(), settings().Text("MSG_PasswordInFile"));
    EXPECT_TRUE(dialog.LabelPasswordKept()->text().startsWith("The password")) << "the English table";

    // Escape rejects the dialog, yet the language stays 1 in the settings and the other window
    // stays translated.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(settings().Language(), 1) << "a cancel keeps the language";
    EXPECT_EQ(other.ButtonNext()->text().remove('&'), "Next");
}

TEST_F(SettingsDialogTest, SoundCardsAndInputsComeFromThePlayerComponent)
{
    // A device name no card reports and an input number the card lacks; the dialog has to fall
    // back on both.
    settings().SetRecDevice("A card unplugged since");
    settings().SetLineInput(7);
    TFormDialogSettings dialog;
    QStringList devices;
    // The combo box must list the player's output devices entry for entry, with "No sound" first.
    dialog.Player().OutputDevices(devices);
    ASSERT_FALSE(devices.isEmpty());
    EXPECT_EQ(devices.first(), "No sound");
    QComboBox &cards = *dialog.ComboBoxDevice();
    ASSERT_EQ(cards.count(), devices.size());
    for (int i = 0; i < devices.size(); ++i)
        EXPECT_EQ(cards.itemText(i), devices.at(i));
    EXPECT_EQ(cards.currentIndex(), 0) << "a card no longer there gives the first";
    // The fallback card is written to the file at once, unlike the fallback input below.
    EXPECT_EQ(stored("RECORDER", "Device"), "No sound") << "and is stored at once";

    // A capture device with its one input.
    dialog.Player().CaptureFactory = [] { return std::unique_ptr<engine::ICaptureSource>(); };
    // With the capture factory now giving no source, FillDevices rebuilds the lists, and the
    // player reports one input named "Input".
    dialog.FillDevices();
    QComboBox &inputs = *dialog.ComboBoxInput();
    QStringList lines;
    dialog.Player().InputLines(lines);
    ASSERT_EQ(lines, QStringList {"Input"});
    ASSERT_EQ(inputs.count(), 1);
    EXPECT_EQ(inputs.itemText(0), "Input");
    EXPECT_EQ(inputs.currentIndex(), 0) << "a stored input the card lacks gives the card's current one";
    // Showing the fallback input stores nothing; LineInput keeps its old 7.
    EXPECT_EQ(settings().LineInput(), 7) << "showing stores nothing";
    // The user signal activated is emitted rather than setCurrentIndex, and only then is index 0
    // stored.
    emit inputs.activated(0);
    EXPECT_EQ(settings().LineInput(), 0);
    EXPECT_EQ(stored("RECORDER", "LineInput"), "0");
}

// The main window's settings command and the start's encoder question
// open these dialogs.
TEST_F(SettingsDialogTest, TheMainWindowOpensTheDialogs)
{
    // RunDialog replaces running each dialog: it records the dialog's class name and returns
    // answer as the dialog's result.
    auto *hooks = new TStartHooks;
    QStringList shown;
    int answer = QDialog::Accepted;
    hooks->RunDialog = [&shown, &answer](QDialog &dialog) {
        shown << dialog.metaObject()->className();
        return answer;
    };
    TFormStart form(hooks);
    form.findChild<QPushButton *>("ButtonSettings")->click();
    // AskInstallEncoder opens a TFormDialogLame each time and returns true for an accepted answer,
    // false for a rejected one.
    EXPECT_TRUE(form.AskInstallEncoder());
    answer = QDialog::Rejected;
    EXPECT_FALSE(form.AskInstallEncoder());
    EXPECT_EQ(shown, QStringList({"wc::TFormDialogSettings", "wc::TFormDialogLame", "wc::TFormDialogLame"}));
}

namespace {

// Where a kept password goes, with and without a desktop keyring.
class PasswordPlaceTest : public SettingsDialogTest, public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter true the environment gets a fake keyring built over m_items, so passwords
    // go to the keyring; with false no store is set and the file is used.
    void adjustEnvironment(SettingsEnvironment &env) override
    {
        if (GetParam())
            env.secretStore = [this] { return std::make_unique<test::FakeSecretStore>(m_items); };
    }
    test::FakeSecretStore::Items m_items;
};

} // namespace

TEST_P(PasswordPlaceTest, TheAutoLoginOptionTellsWhereThePasswordIsKept)
{
    // The premise is checked first: the setting has to follow the environment before the label
    // text means anything.
    ASSERT_EQ(settings().PasswordsInKeyring(), GetParam());
    TFormDialogSettings dialog;
    const QString expected = settings().Text(GetParam() ? "MSG_PasswordInKeyring" : "MSG_PasswordInFile");
    // A text still starting with "MSG_" would be a key name rather than a message, and comparing
    // two equal key names would prove nothing.
    ASSERT_FALSE(expected.startsWith("MSG_"));
    EXPECT_EQ(dialog.LabelPasswordKept()->text(), expected);
    // The same parent widget puts the hint on the same page as the auto-login box.
    EXPECT_EQ(dialog.LabelPasswordKept()->parentWidget(), dialog.CheckBoxAutoLogin()->parentWidget());
}

// Bool() runs the test twice, with false and then true as the parameter.
INSTANTIATE_TEST_SUITE_P(KeyringOrFile, PasswordPlaceTest, ::testing::Bool());

namespace {

// The Alt key letter of a control's text; null without one.
QChar KeyOf(QWidget *control)
{
    // Only buttons and labels with a buddy are read; any other control leaves the text empty and
    // gives a null letter.
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        text = button->text();
    else if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy())
        text = label->text();
    const qsizetype at = text.indexOf('&');
    // The letter after the first & is lowercased, so that letter cases count as one key; an & at
    // the very end gives a null letter.
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

// The controls with a text of a part of the window.
QList<QWidget *> ControlsWithText(QWidget *part)
{
    QList<QWidget *> controls;
    for (QWidget *control : part->findChildren<QWidget *>()) {
        // Hidden buttons, buttons without text and the "..." browse buttons are left out; every
        // other button and each label with a buddy is kept.
        if (auto *button = qobject_cast<QAbstractButton *>(control);
            button && !button->isHidden() && !button->text().isEmpty() && button->text() != "...")
            controls << control;
        else if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy())
            controls << control;
    }
    return controls;
}

} // namespace

// Every control with a text on a page can be reached by an Alt key that no
// other control of the page nor a button beside the pages has; the focus
// starts in the first field, and Tab walks the page in reading order.
TEST_F(SettingsDialogTest, KeyboardReachesEveryControl)
{
    TFormDialogSettings dialog;
    dialog.show();
    // The buttons beside the pages share the OK button's parent. Their keys work on every page, so
    // they join each page's set.
    const QList<QWidget *> buttons = ControlsWithText(dialog.ButtonOk()->parentWidget());
    for (int page = 0; page < dialog.PageControl()->count(); ++page) {
        QSet<QChar> keys;
        for (QWidget *control : buttons + ControlsWithText(dialog.PageControl()->widget(page))) {
            const QChar key = KeyOf(control);
            // Each control needs a letter, and none may repeat within the page together with the
            // shared buttons; each page needs at least seven distinct letters.
            EXPECT_FALSE(key.isNull()) << control->objectName().toStdString();
            EXPECT_FALSE(keys.contains(key)) << control->objectName().toStdString() << " page " << page;
            keys.insert(key);
        }
        EXPECT_GE(keys.size(), 7) << "page " << page;
    }
    // The focus checks need the dialog to be the active window, or focusWidget may point
    // elsewhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.DirectoryEditMusic());
    const QList<QWidget *> order {dialog.DirectoryEditMusic(), dialog.ButtonBrowseMusic(),
        dialog.DirectoryEditPlaylists(), dialog.ButtonBrowsePlaylists(), dialog.ComboBoxLanguage(),
        dialog.SpinEditMinDuration()};
    // The loop starts at index 1 because the focus already sits on the first field; each Tab must
    // land on the next widget in the list.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order.at(i)) << "step " << i;
    }
}
