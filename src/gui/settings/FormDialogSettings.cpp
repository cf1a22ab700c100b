/*
 * Builds the three-page settings dialog (general, special, start options) from the stored settings
 * and writes changes back in two ways. Combo boxes and start-option boxes store each change at
 * once through signals, which are connected only after the fields hold their stored values. The
 * folder fields, the auto-bitrate box and the three number fields are stored only in accept. The
 * device and input lists come from m_player: choosing a device selects it, picks the capture
 * device on the same card and refills the inputs. RefreshTexts renews the tab, language and
 * password texts and gives each page keyboard keys that do not clash with the buttons.
 */
#include "gui/settings/FormDialogSettings.h"

#include "config/ZephraSettings.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/Mnemonics.h"
#include "platform/AutostartEntry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// Upper bound of every number field. The lower bound is 0.
constexpr int MaxFieldValue = 9999999;

void SetHint(QWidget *widget, const QString &hint)
{
    // The same hint shows as a tooltip and as a status tip.
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

template<typename Widget> Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *FieldLabel(const char *name, const QString &text, QWidget *buddy)
{
    // The label is created in the buddy's parent, so the buddy must already have a parent. Its
    // mnemonic moves focus to the buddy.
    auto *label = Named(new QLabel(text, buddy->parentWidget()), name);
    label->setBuddy(buddy);
    return label;
}

QSpinBox *SpinEdit(const char *name, int value, QWidget *parent)
{
    auto *spin = Named(new QSpinBox(parent), name);
    // A stored value outside 0 to MaxFieldValue is clamped by the spin box.
    spin->setRange(0, MaxFieldValue);
    spin->setSingleStep(1);
    spin->setValue(value);
    return spin;
}

QComboBox *Choice(const char *name, const QStringList &items, int current, QWidget *parent)
{
    auto *combo = Named(new QComboBox(parent), name);
    combo->addItems(items);
    // current is the stored index into items. For example, a stored bitrate of 3 selects "128".
    combo->setCurrentIndex(current);
    return combo;
}

// A folder field with its "..." button in one row.
QHBoxLayout *FolderRow(QLineEdit *field, QToolButton *browse)
{
    browse->setText(QStringLiteral("..."));
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

QStringList LanguageItems()
{
    // The three language names, in the order of the stored language index, so combo item i stands
    // for language i.
    return {LanguageText("TXT_Language0"), LanguageText("TXT_Language1"), LanguageText("TXT_Language2")};
}

} // namespace

TFormDialogSettings::TFormDialogSettings(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogSettings"))
    , m_pages(Named(new QTabWidget(ClientPanel()), "PageControl"))
{
    setWindowTitle(QStringLiteral("Wavecatchery.FM"));
    m_pages->addTab(BuildGeneralPage(), QStringLiteral("Allgemein"));
    m_pages->addTab(BuildSpecialPage(), QStringLiteral("Spezial"));
    m_pages->addTab(BuildStartPage(), QStringLiteral("Startoptionen"));
    auto *layout = new QVBoxLayout(ClientPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // The inherited buttons are renamed here: OK stores the changes and the back button reads
    // "Abbruch".
    ButtonOk()->setText(QStringLiteral("OK"));
    SetHint(ButtonOk(), QStringLiteral("Änderungen speichern"));
    ButtonBack()->setText(QStringLiteral("Abbruch"));
    // Tab goes from the pages to OK and then to Abbruch.
    setTabOrder(m_pages, ButtonOk());
    setTabOrder(ButtonOk(), ButtonBack());

    // Devices are filled before ConnectChoices, so filling fires no connected handler. FillDevices
    // calls DeviceChanged itself once.
    FillDevices();
    ConnectChoices();
    resize(560, 380);
    FinishCreate();
    // Focus starts on the music folder field.
    m_musicDir->setFocus();
}

TFormDialogSettings::~TFormDialogSettings() = default;

QWidget *TFormDialogSettings::BuildGeneralPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetGeneral");
    page->setWindowTitle(QStringLiteral("Allgemein"));
    // The folder fields start with the stored paths but are written back only in accept.
    m_musicDir = Named(new QLineEdit(Settings().MusicDir(), page), "DirectoryEditMusic");
    SetHint(m_musicDir, QStringLiteral("hierhin werden alle aufgenommenen Tracks gespeichert"));
    m_browseMusic = Named(new QToolButton(page), "ButtonBrowseMusic");
    m_playlistDir = Named(new QLineEdit(Settings().PlaylistDir(), page), "DirectoryEditPlaylists");
    SetHint(m_playlistDir, QStringLiteral("hierhin werden alle Playlisten gespeichert"));
    m_browsePlaylists = Named(new QToolButton(page), "ButtonBrowsePlaylists");
    m_language = Choice("ComboBoxLanguage", LanguageItems(), Settings().Language(), page);
    m_minDuration = SpinEdit("SpinEditMinDuration", Settings().MinDuration(), page);
    m_stillness = SpinEdit("SpinEditStillness", Settings().Stillness(), page);
    m_netBuffer = SpinEdit("SpinEditNetBuffer", Settings().NetBuffer(), page);

    auto *form = new QFormLayout(page);
    form->addRow(FieldLabel("LabelMusicDir", QStringLiteral("Recorded Tracks"), m_musicDir),
        FolderRow(m_musicDir, m_browseMusic));
    form->addRow(FieldLabel("LabelPlaylistDir", QStringLiteral("Playlisten"), m_playlistDir),
        FolderRow(m_playlistDir, m_browsePlaylists));
    form->addRow(FieldLabel("LabelLanguage", QStringLiteral("Sprache"), m_language), m_language);
    form->addRow(FieldLabel("LabelMinDuration", QStringLiteral("Minimal (Sek.)"), m_minDuration), m_minDuration);
    form->addRow(FieldLabel("LabelStillness", QStringLiteral("Stille (Msk.)"), m_stillness), m_stillness);
    form->addRow(FieldLabel("LabelNetBuffer", QStringLiteral("Buffer (Msk.)"), m_netBuffer), m_netBuffer);
    // The browse buttons only fill their field. The value is stored in accept.
    connect(m_browseMusic, &QToolButton::clicked, this, [this] { Browse(m_musicDir); });
    connect(m_browsePlaylists, &QToolButton::clicked, this, [this] { Browse(m_playlistDir); });
    return page;
}

QWidget *TFormDialogSettings::BuildSpecialPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetSpecial");
    page->setWindowTitle(QStringLiteral("Spezial"));
    m_devices = Named(new QComboBox(page), "ComboBoxDevice");
    m_inputs = Named(new QComboBox(page), "ComboBoxInput");
    // The four formats follow the index order the encoder setting stores.
    m_format = Choice("ComboBoxFormat", {"MP3", "OGG", "WMA", "WAV"}, Settings().Encoder(), page);
    // One format is recorded for now; the choice only shows it.
    m_format->setEnabled(false);
    m_autoBitrate = Named(new QCheckBox(QStringLiteral("Bitrate automatisch wählen"), page), "CheckBoxAutoBitrate");
    m_autoBitrate->setChecked(Settings().AutoBitrate());
    // The stored bitrate is an index into this list, not kbit/s: index 3 is 128 and index 9 is
    // 320.
    m_bitrate = Choice("ComboBoxBitrate", {"32", "64", "96", "128", "160", "192", "224", "256", "288", "320"},
        Settings().Bitrate(), page);
    // A fixed bitrate applies only without automatic choice, so it is disabled while the box is
    // checked. ConnectChoices keeps it in step afterwards.
    m_bitrate->setEnabled(!m_autoBitrate->isChecked());

    auto *form = new QFormLayout(page);
    form->addRow(FieldLabel("LabelDevice", QStringLiteral("Soundkarte"), m_devices), m_devices);
    form->addRow(FieldLabel("LabelInput", QStringLiteral("Aufnahmekanal"), m_inputs), m_inputs);
    form->addRow(FieldLabel("LabelFormat", QStringLiteral("Aufnahme Format"), m_format), m_format);
    // With an empty label, the check box sits in the field column under the other fields.
    form->addRow(QString(), m_autoBitrate);
    form->addRow(FieldLabel("LabelBitrate", QStringLiteral("Feste Bitrate"), m_bitrate), m_bitrate);
    return page;
}

QWidget *TFormDialogSettings::BuildStartPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetStart");
    page->setWindowTitle(QStringLiteral("Startoptionen"));
    m_startWithOS = Named(new QCheckBox(QStringLiteral("Mit Windows starten"), page), "CheckBoxStartWithOS");
    m_startWithOS->setChecked(Settings().StartWithOS());
    // This box is wired directly, not through StartOption, because the desktop's autostart entry
    // must change before the setting may be stored.
    connect(m_startWithOS, &QCheckBox::toggled, this, &TFormDialogSettings::StartWithOSToggled);
    m_autoLogin = StartOption("CheckBoxAutoLogin", QStringLiteral("Auto-Login (Passwort speichern)"),
        Settings().AutoLogin(), &TZephraSettings::SetAutoLogin, page);
    // Where a kept password goes, so the member can decide.
    m_passwordKept = Named(new QLabel(page), "LabelPasswordKept");
    m_passwordKept->setWordWrap(true);
    m_passwordKept->setIndent(24);
    // The note depends on whether kept passwords go to the keyring or to a file, so the member
    // sees it before ticking Auto-Login.
    m_passwordKept->setText(
        LanguageText(Settings().PasswordsInKeyring() ? "MSG_PasswordInKeyring" : "MSG_PasswordInFile"));
    m_startMainPage = StartOption("CheckBoxStartMainPage", QStringLiteral("Mit Software auch Webseite starten"),
        Settings().StartMainPage(), &TZephraSettings::SetStartMainPage, page);
    m_startMinimized = StartOption("CheckBoxStartMinimized", QStringLiteral("Minimiert starten"),
        Settings().StartMinimized(), &TZephraSettings::SetStartMinimized, page);
    m_startRecSongs = StartOption("CheckBoxStartRecSongs", QStringLiteral("Gratis Songs aufnehmen"),
        Settings().StartRecSongs(), &TZephraSettings::SetStartRecSongs, page);

    auto *layout = new QVBoxLayout(page);
    // The casts give the initializer list a single element type. The widgets are added top to
    // bottom in this order.
    for (QWidget *option : {static_cast<QWidget *>(m_startWithOS), static_cast<QWidget *>(m_autoLogin),
             static_cast<QWidget *>(m_passwordKept), static_cast<QWidget *>(m_startMainPage),
             static_cast<QWidget *>(m_startMinimized), static_cast<QWidget *>(m_startRecSongs)})
        layout->addWidget(option);
    layout->addStretch(1);
    return page;
}

QCheckBox *TFormDialogSettings::StartOption(
    const char *name, const QString &text, bool checked, void (TZephraSettings::*setter)(bool), QWidget *page)
{
    // Each start option stores its setting through the given setter on every toggle, for example
    // SetAutoLogin(true) when Auto-Login is checked, independent of OK or Abbruch.
    auto *box = Named(new QCheckBox(text, page), name);
    box->setChecked(checked);
    connect(box, &QCheckBox::toggled, this, [setter](bool on) { (Settings().*setter)(on); });
    return box;
}

// Connected once the fields hold the stored values, so filling them stores
// nothing.
void TFormDialogSettings::ConnectChoices()
{
    // activated fires only for a choice the member makes, so setting the language or input in code
    // stores nothing. currentIndexChanged, used for the device, format and bitrate, also fires for
    // changes made in code.
    connect(m_language, &QComboBox::activated, this, &TFormDialogSettings::LanguageChosen);
    connect(m_devices, &QComboBox::currentIndexChanged, this, &TFormDialogSettings::DeviceChanged);
    connect(m_inputs, &QComboBox::activated, this, &TFormDialogSettings::InputChosen);
    connect(m_format, &QComboBox::currentIndexChanged, this, [](int index) { Settings().SetEncoder(index); });
    connect(m_bitrate, &QComboBox::currentIndexChanged, this, [](int index) { Settings().SetBitrate(index); });
    // m_bitrate is the connection's context, so the connection ends when that combo is destroyed.
    connect(m_autoBitrate, &QCheckBox::toggled, m_bitrate, [this](bool on) { m_bitrate->setEnabled(!on); });
}

void TFormDialogSettings::FillDevices()
{
    QStringList names;
    m_player.OutputDevices(names);
    // A stored device missing from the list gives -1, and qMax picks the first device instead.
    const int stored = int(names.indexOf(Settings().RecDevice()));
    {
        // Signals are blocked while filling, so clearing and adding do not call DeviceChanged for
        // each passing index. The single explicit call below follows.
        const QSignalBlocker quiet(m_devices);
        m_devices->clear();
        m_devices->addItems(names);
        m_devices->setCurrentIndex(qMax(0, stored));
    }
    DeviceChanged(m_devices->currentIndex());
}

void TFormDialogSettings::DeviceChanged(int index)
{
    // -1 arrives when the list is empty or has just been cleared.
    if (index < 0)
        return;
    const QString name = m_devices->itemText(index);
    Settings().SetRecDevice(name);
    m_player.SelectOutputDeviceNamed(name);
    // The inputs are those of the capture device on the same card, as the
    // recording uses them.
    m_player.SelectInputDevice(qMax(0, m_player.CaptureDeviceForOutput()));
    FillInputs();
}

void TFormDialogSettings::FillInputs()
{
    QStringList lines;
    m_player.InputLines(lines);
    // The stored line is used only when it indexes the new list. Otherwise the line the player
    // reports as enabled is selected.
    const int stored = Settings().LineInput();
    // No signal leaves the box while it is refilled.
    const QSignalBlocker quiet(m_inputs);
    m_inputs->clear();
    m_inputs->addItems(lines);
    m_inputs->setCurrentIndex(stored >= 0 && stored < lines.size() ? stored : m_player.EnabledInputLine());
}

void TFormDialogSettings::InputChosen(int index)
{
    // Nothing is stored while the list is empty or the player reports no enabled line.
    if (index < 0 || m_inputs->count() == 0 || m_player.EnabledInputLine() < 0)
        return;
    // On success, the stored value is the line the player now reports as enabled, which can differ
    // from index. On failure, -1 is stored.
    Settings().SetLineInput(m_player.SelectInputLine(index) ? m_player.EnabledInputLine() : -1);
}

void TFormDialogSettings::LanguageChosen(int index)
{
    // Choosing the language already set does nothing.
    if (index < 0 || index == Settings().Language())
        return;
    Settings().SetLanguage(index);
    // Every open window is retranslated, and this dialog's RefreshTexts renews its own texts.
    ApplyLanguageToAll();
}

// The setting follows the desktop's entry: when the entry cannot be written
// or removed, the box goes back and nothing is stored.
void TFormDialogSettings::StartWithOSToggled(bool checked)
{
    const AutostartEntry entry;
    // Checking writes an entry with this program's path, and unchecking removes it.
    const bool done = checked ? entry.Write(QCoreApplication::applicationFilePath()) : entry.Remove();
    if (!done) {
        // Blocked, so putting the box back does not run this slot again.
        const QSignalBlocker quiet(m_startWithOS);
        m_startWithOS->setChecked(!checked);
        return;
    }
    Settings().SetStartWithOS(checked);
}

void TFormDialogSettings::Browse(QLineEdit *field)
{
    // The folder dialog starts in the field's current folder. A cancelled dialog returns an empty
    // string and leaves the field unchanged.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), field->text());
    if (!folder.isEmpty())
        field->setText(folder);
}

void TFormDialogSettings::accept()
{
    // Only these fields are stored here. The combo choices and start options were stored when they
    // changed.
    Settings().SetMusicDir(m_musicDir->text());
    Settings().SetPlaylistDir(m_playlistDir->text());
    Settings().SetAutoBitrate(m_autoBitrate->isChecked());
    Settings().SetMinDuration(m_minDuration->value());
    Settings().SetStillness(m_stillness->value());
    Settings().SetNetBuffer(m_netBuffer->value());
    // The base accept closes the dialog with OK.
    TFormDialogOkCancel::accept();
}

void TFormDialogSettings::RefreshTexts()
{
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabText(i, m_pages->widget(i)->windowTitle());
    const QStringList languages = LanguageItems();
    // Bounded by both counts, so a shorter list leaves the extra items unchanged.
    for (int i = 0; i < languages.size() && i < m_language->count(); ++i)
        m_language->setItemText(i, languages.at(i));
    // Renewed like the other texts so that it follows a language change.
    m_passwordKept->setText(
        LanguageText(Settings().PasswordsInKeyring() ? "MSG_PasswordInKeyring" : "MSG_PasswordInFile"));
    // Only one page shows at a time: its keys need only differ from each
    // other and from the buttons beside the pages.
    QWidget *buttons = ButtonBack()->parentWidget();
    // The buttons' keys are assigned first, then collected as taken.
    AssignMnemonics(buttons);
    QSet<QChar> taken;
    for (const QAbstractButton *button : buttons->findChildren<QAbstractButton *>()) {
        const QString text = button->text();
        // The key is the character after the first &, lowercased: "&OK" takes o.
        if (const qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size())
            taken.insert(text.at(at + 1).toLower());
    }
    for (int i = 0; i < m_pages->count(); ++i)
        AssignMnemonics(m_pages->widget(i), taken);
}

} // namespace wc
