/*
 * Copies a playlist's songs into a folder, optionally split into subfolders by megabytes or
 * minutes and with a playlist file. LeaveFolderField checks the folder field when it loses focus,
 * after Browse and before copying. A refused entry is replaced by m_enteredFolder, the text the
 * field had when entered. Copy runs FolderExport under a wait window, warns when the folder filled
 * up, and closes with OK. The split limits and the name format are read from the settings' ini
 * file on construction and written back on destruction.
 */
#include "gui/export/FormDialogExportCopy.h"

#include "config/ZephraSettings.h"
#include "export/ExportDialogSettings.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/Mnemonics.h"
#include "gui/base/QSMsg.h"
#include "gui/export/ExportWaitWindow.h"
#include "library/PlayList.h"
#include "metadata/Normalise.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// The same text serves as tooltip and as status-bar tip.
void SetHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

QLabel *FieldLabel(const char *name, const QString &text, QWidget *buddy)
{
    // The label is created in the buddy's parent, so the buddy must already have one. The buddy
    // link lets the label's mnemonic move the focus to the field.
    auto *label = new QLabel(text, buddy->parentWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

QSpinBox *SpinEdit(const char *name, int step, int maximum, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The minimum of 1 keeps a split limit from ever being zero.
    spin->setRange(1, maximum);
    spin->setSingleStep(step);
    return spin;
}

} // namespace

TFormDialogExportCopy::TFormDialogExportCopy(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogExportCopy"))
{
    setWindowTitle(QStringLiteral("Musik kopieren"));
    BuildControls();
    LoadSettings();
    // Without settings the folder starts empty, which keeps OK disabled.
    m_folder->setText(HasSettings() ? Settings().ExportDir() : QString());
    resize(560, 380);
    FinishCreate();
    // UpdateState runs last, after the fields are filled; with no song list set yet, OK starts
    // disabled.
    UpdateState();
}

// The limits and format are saved however the dialog closed, OK or Cancel.
TFormDialogExportCopy::~TFormDialogExportCopy() { SaveSettings(); }

void TFormDialogExportCopy::BuildControls()
{
    QWidget *client = ClientPanel();
    m_folder = new QLineEdit(client);
    m_folder->setObjectName(QStringLiteral("DirectoryEditExport"));
    m_browse = new QToolButton(client);
    m_browse->setObjectName(QStringLiteral("ButtonBrowseExport"));
    m_browse->setText(QStringLiteral("..."));
    m_name = new QLineEdit(client);
    m_name->setObjectName(QStringLiteral("EditPlaylistname"));
    m_createPlaylist = new QCheckBox(QStringLiteral(" Abspiel-Liste erzeugen und kopieren"), client);
    m_createPlaylist->setObjectName(QStringLiteral("CheckBoxCreatePlaylist"));
    SetHint(m_createPlaylist, QStringLiteral("eine Abspiel-Liste zusätzlich erzeugen und kopieren"));

    m_selection = new QGroupBox(QStringLiteral("Aufteilung in separate Verzeichnisse"), client);
    m_selection->setObjectName(QStringLiteral("RadioGroupSelection"));
    const char *splitNames[] = {"RadioSplitNone", "RadioSplitMegabytes", "RadioSplitMinutes"};
    const char *splitTexts[] = {"ohne Aufteilung", "Aufteilung in Megabytes", "Aufteilung in Minuten"};
    // Sizes go in 64-megabyte steps up to 10240; minutes go in 10-minute steps up to 240.
    m_maxSize = SpinEdit("RxSpinEditMaxSize", 64, 10240, m_selection);
    m_maxMinutes = SpinEdit("RxSpinEditMaxMinutes", 10, 240, m_selection);
    auto *splits = new QGridLayout(m_selection);
    for (int mode = 0; mode < 3; ++mode) {
        m_split[mode] = new QRadioButton(QString::fromUtf8(splitTexts[mode]), m_selection);
        m_split[mode]->setObjectName(QString::fromLatin1(splitNames[mode]));
        splits->addWidget(m_split[mode], mode, 0);
    }
    splits->addWidget(m_maxSize, 1, 1);
    splits->addWidget(m_maxMinutes, 2, 1);
    // No split is the default, so UpdateState leaves both limits disabled.
    m_split[0]->setChecked(true);

    m_format = new QGroupBox(QStringLiteral("Dateinamenformat für Kopieren"), client);
    m_format->setObjectName(QStringLiteral("GroupBoxFormat"));
    m_format1 = new QRadioButton(QStringLiteral("Nr - Interpret - Titel"), m_format);
    m_format1->setObjectName(QStringLiteral("RadioBoxFormat1"));
    m_format2 = new QRadioButton(QStringLiteral("Interpret - Titel"), m_format);
    m_format2->setObjectName(QStringLiteral("RadioBoxFormat2"));
    auto *formats = new QVBoxLayout(m_format);
    formats->addWidget(m_format1);
    formats->addWidget(m_format2);
    m_format1->setChecked(true);

    m_actionOk = new QAction(QStringLiteral("Kopieren"), this);
    m_actionOk->setObjectName(QStringLiteral("ActionOK"));
    SetHint(ButtonOk(), QStringLiteral("Musiktitel kopieren"));
    m_actionOk->setToolTip(ButtonOk()->toolTip());
    ButtonOk()->setObjectName(QStringLiteral("BitBtnOk"));
    ButtonOk()->setText(m_actionOk->text());
    // OK no longer accepts at once. A click triggers the action, and Copy checks the folder and
    // closes the dialog itself only after copying.
    disconnect(ButtonOk(), &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonOk(), &QPushButton::clicked, m_actionOk, &QAction::trigger);
    connect(m_actionOk, &QAction::triggered, this, &TFormDialogExportCopy::Copy);
    ButtonBack()->setObjectName(QStringLiteral("BitBtnCancel"));
    ButtonBack()->setText(QStringLiteral("Abbruch"));

    for (QRadioButton *split : m_split)
        connect(split, &QRadioButton::toggled, this, &TFormDialogExportCopy::UpdateState);
    connect(m_browse, &QToolButton::clicked, this, &TFormDialogExportCopy::Browse);
    connect(m_folder, &QLineEdit::textChanged, this, &TFormDialogExportCopy::UpdateState);
    connect(m_name, &QLineEdit::textChanged, this, &TFormDialogExportCopy::UpdateState);

    auto *fields = new QGridLayout;
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    fields->addWidget(FieldLabel("LabelDirectory", QStringLiteral("Verzeichnis"), m_folder), 0, 0);
    fields->addLayout(folderRow, 0, 1);
    fields->addWidget(FieldLabel("LabelPlaylistname", QStringLiteral("Name"), m_name), 1, 0);
    fields->addWidget(m_name, 1, 1);
    fields->addWidget(m_createPlaylist, 2, 1);
    fields->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(client);
    layout->addLayout(fields);
    layout->addWidget(m_selection);
    layout->addWidget(m_format);
    layout->addStretch(1);

    // Each limit follows its own radio button in the tab order.
    setTabOrder(m_folder, m_browse);
    setTabOrder(m_browse, m_name);
    setTabOrder(m_name, m_createPlaylist);
    setTabOrder(m_createPlaylist, m_split[0]);
    setTabOrder(m_split[0], m_split[1]);
    setTabOrder(m_split[1], m_maxSize);
    setTabOrder(m_maxSize, m_split[2]);
    setTabOrder(m_split[2], m_maxMinutes);
    setTabOrder(m_maxMinutes, m_format1);
    setTabOrder(m_format1, m_format2);
    setTabOrder(m_format2, ButtonOk());
    setTabOrder(ButtonOk(), ButtonBack());
}

void TFormDialogExportCopy::LoadSettings()
{
    // Without settings or an ini file, the defaults of ExportDialogSettings are used.
    const ExportDialogSettings settings
        = HasSettings() && Settings().Ini() ? ExportDialogSettings::Load(*Settings().Ini()) : ExportDialogSettings {};
    m_maxSize->setValue(settings.maxSize);
    m_maxMinutes->setValue(settings.maxMinutes);
    (settings.numbered ? m_format1 : m_format2)->setChecked(true);
}

void TFormDialogExportCopy::SaveSettings() const
{
    if (!HasSettings() || !Settings().Ini())
        return;
    // The fields go in the order maxSize, maxMinutes, numbered: the same values LoadSettings reads
    // back.
    ExportDialogSettings {m_maxSize->value(), m_maxMinutes->value(), m_format1->isChecked()}.Save(*Settings().Ini());
}

void TFormDialogExportCopy::SetPlaylist(TPlayList *songs)
{
    m_songs = songs;
    UpdateState();
}

// The name field's focus-out also calls this, so a typed name passes through CapitaliseName on
// leaving.
void TFormDialogExportCopy::SetListName(const QString &name) { m_name->setText(CapitaliseName(name)); }

QRadioButton *TFormDialogExportCopy::SplitButton(SplitMode mode) const { return m_split[int(mode)]; }

SplitMode TFormDialogExportCopy::Split() const
{
    // The first checked button wins; with none checked the result is None.
    for (int mode = 0; mode < 3; ++mode)
        if (m_split[mode]->isChecked())
            return SplitMode(mode);
    return SplitMode::None;
}

void TFormDialogExportCopy::UpdateState()
{
    m_maxSize->setEnabled(Split() == SplitMode::Megabytes);
    m_maxMinutes->setEnabled(Split() == SplitMode::Minutes);
    // OK needs a name and a folder that are not blank after trimming, and a list with at least one
    // song. Whether the folder is usable is checked only on leaving the field or on copying.
    const bool ready = !m_name->text().trimmed().isEmpty() && !m_folder->text().trimmed().isEmpty() && m_songs
        && m_songs->Count() > 0;
    m_actionOk->setEnabled(ready);
    ButtonOk()->setEnabled(ready);
}

FolderExportOptions TFormDialogExportCopy::Options() const
{
    FolderExportOptions options;
    options.exportDir = m_folder->text().trimmed();
    options.listName = m_name->text().trimmed();
    options.split = Split();
    options.maxMegabytes = m_maxSize->value();
    options.maxMinutes = m_maxMinutes->value();
    options.numbered = m_format1->isChecked();
    options.writePlaylist = m_createPlaylist->isChecked();
    if (HasSettings())
        options.playlistExt = Settings().PlaylistExt();
    return options;
}

void TFormDialogExportCopy::RefuseFolder(const QString &message)
{
    MsgError(message);
    m_folder->setText(m_enteredFolder);
    // The focus is leaving while this runs; it is called back once it left.
    QTimer::singleShot(0, m_folder, qOverload<>(&QWidget::setFocus));
}

bool TFormDialogExportCopy::LeaveFolderField()
{
    // The message boxes below take the focus away and fire a FocusOut that would start the check
    // again; the nested call returns false at once.
    if (m_checking)
        return false;
    m_checking = true;
    const QString folder = m_folder->text().trimmed();
    bool kept = true;
    // Empty and NotFolder are refused with an error. Missing asks first: a no restores the old
    // text silently, and a failed creation is reported. Usable passes as it is.
    switch (FolderExport::Check(folder)) {
    case FolderCheck::Empty:
        RefuseFolder(LanguageText("MSG_EmptyNotAllowed"));
        kept = false;
        break;
    case FolderCheck::NotFolder:
        RefuseFolder(LanguageFormat("MSG_CantCreateDir", folder));
        kept = false;
        break;
    case FolderCheck::Missing:
        if (!MsgConfirm(LanguageFormat("MSG_CreateDir", folder))) {
            m_folder->setText(m_enteredFolder);
            kept = false;
        } else if (!FolderExport::Create(folder)) {
            RefuseFolder(LanguageFormat("MSG_CantCreateDir", folder));
            kept = false;
        }
        break;
    case FolderCheck::Usable: break;
    }
    // Only a kept folder becomes the settings' export folder and the new fallback text.
    if (kept && HasSettings() && folder != Settings().ExportDir())
        Settings().SetExportDir(folder);
    if (kept)
        m_enteredFolder = folder;
    m_checking = false;
    return kept;
}

void TFormDialogExportCopy::Copy()
{
    // A disabled action does nothing. A refused folder stops the copy and leaves the dialog open.
    if (!m_actionOk->isEnabled() || !LeaveFolderField())
        return;
    {
        // The wait window lives in its own block, so it is gone before any warning box appears and
        // before the dialog closes.
        ExportWaitWindow wait(this, LanguageText("MSG_InsertTitles"), true, true);
        m_result = FolderExport::Run(*m_songs, Options(), wait.Progress());
    }
    WarnWhenFull();
    // The dialog closes with OK even after a failed or cancelled copy; m_result holds the outcome.
    done(QDialog::Accepted);
}

// Songs left out because the folder filled up are told; other failures
// (a song file gone) are left out silently.
void TFormDialogExportCopy::WarnWhenFull()
{
    // Nothing is said when every song was copied or the member cancelled.
    if (m_result.failed == 0 || m_result.cancelled)
        return;
    // The folder counts as full when its free space is below the largest file in the whole list,
    // not only among the failed songs. Example: an 8 MB largest file with 5 MB free warns; with 20
    // MB free the failures are left unexplained.
    qint64 largest = 0;
    for (int i = 0; i < m_songs->Count(); ++i)
        largest = qMax<qint64>(largest, m_songs->EntryAt(i)->FileLength);
    const QStorageInfo storage(Options().exportDir);
    if (storage.isValid() && storage.bytesAvailable() < largest)
        MsgWarning(LanguageFormat("MSG_NotEnoughSize", Options().exportDir));
}

void TFormDialogExportCopy::Browse()
{
    // An empty answer means the member closed the picker; the field stays unchanged.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
    if (folder.isEmpty())
        return;
    // The current text becomes the fallback before the chosen folder replaces it, so a refused
    // choice brings back what was there.
    m_enteredFolder = m_folder->text();
    m_folder->setText(folder);
    LeaveFolderField();
}

void TFormDialogExportCopy::showEvent(QShowEvent *event)
{
    TFormDialogOkCancel::showEvent(event);
    SetHelpKeys(QStringLiteral("CopyDLG"));
    // The fallback is the text at show time; the name field then takes the focus first.
    m_enteredFolder = m_folder->text();
    m_name->setFocus();
}

// The base form watches every event of the application already; a filter
// of the fields' own would see each event twice.
bool TFormDialogExportCopy::eventFilter(QObject *watched, QEvent *event)
{
    // FocusIn records the fallback except during a check, while message boxes move the focus
    // about. FocusOut checks the folder only while the dialog is visible. The name is normalised
    // again when its field loses focus.
    if (watched == m_folder && event->type() == QEvent::FocusIn && !m_checking)
        m_enteredFolder = m_folder->text();
    else if (watched == m_folder && event->type() == QEvent::FocusOut && isVisible())
        LeaveFolderField();
    else if (watched == m_name && event->type() == QEvent::FocusOut)
        SetListName(m_name->text());
    // The filter consumes nothing; each event goes on to the base form.
    return TFormDialogOkCancel::eventFilter(watched, event);
}

void TFormDialogExportCopy::RefreshTexts()
{
    // The OK action's text follows the button's text after a language change, before the mnemonics
    // are assigned again.
    m_actionOk->setText(ButtonOk()->text());
    AssignMnemonics(this);
}

} // namespace wc
