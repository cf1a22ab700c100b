/*
 * Runs the shared burn dialog. After its first show it starts the burning component and lists the
 * writers. For the chosen writer it reads the medium, waiting for a disc in a cancellable nested
 * loop, and fills the speed list only when it drops down. The burn action is on only while the
 * medium is open and usable and songs are set. Burn runs the controller under a wait window. Drive
 * events list the writers again; m_reading and m_changed defer them while a read runs. Closing is
 * refused during a burn and shuts the component down.
 */
#include "gui/burning/FormDialogBurn_Global.h"

#include "burning/EBurningSDK.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "gui/burning/BurnSizeBar.h"
#include "gui/burning/DriveChangeWatcher.h"
#include "gui/burning/DropDownComboBox.h"
#include "gui/burning/FormDialogBurnerInfo.h"
#include "library/PlayList.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace wc {

namespace {

// How often a writer without a disc is asked again while the wait window
// stands.
constexpr int MediumPollMs = 250;
// Shown for a medium status or size that is not known.
const QString NoValue = QStringLiteral("-----");

void SetHint(QObject *object, const QString &hint)
{
    // Setting properties by name works for widgets and QActions alike, since both have toolTip and
    // statusTip.
    object->setProperty("toolTip", hint);
    object->setProperty("statusTip", hint);
}

QCheckBox *CheckBox(const char *name, const QString &caption, const QString &hint, bool ticked, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    // An empty hint leaves the box with no tooltip, as for the eject box.
    if (!hint.isEmpty())
        SetHint(box, hint);
    box->setChecked(ticked);
    return box;
}

QLabel *Label(const char *name, const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QString StatusText(MediumStatus status)
{
    switch (status) {
    case MediumStatus::Empty: return LanguageText("TXT_EmptyDisc");
    case MediumStatus::Appendable: return LanguageText("TXT_IncompleteDisc");
    case MediumStatus::Complete: return LanguageText("TXT_CompleteDisc");
    }
    // Reached only for a value outside the three cases.
    return NoValue;
}

QString ProgressText(const QString &key, const QVariantList &arguments)
{
    // Without settings the untranslated key itself is shown.
    return HasSettings() ? Settings().FormatText(key, arguments) : key;
}

} // namespace

TFormDialogBurn_Global::TFormDialogBurn_Global(
    QWidget *parent, const QString &objectName, TBurningSDK::BurnerFactory factory)
    : TFormDialogOkCancel(parent, objectName)
    , m_sdk(new TBurningSDK(this, std::move(factory)))
    , m_controller(*m_sdk)
    , m_captionPattern(QStringLiteral("%s"))
    , m_watcher(new DriveChangeWatcher(this))
{
    // The info dialog is run through RunDialog. By default it is a modal exec, and a replacement
    // can run it another way.
    RunDialog = [](QDialog &dialog) { return dialog.exec(); };
    m_sdk->Options().SetSwitches({osJolietFileSystem, osFinalize, osUnderrunProtection, osEjectAfterBurn});
    // The component's info texts are discarded.
    m_sdk->OnInfoText = [](const QString &, int) {};
    m_watcher->OnChange = [this] { DeviceChanged(); };
    BuildControls();
    BuildActions();
    // Until a writer is read, the labels show no medium and burning stays off.
    ClearMedium();
    resize(618, 289);
}

TFormDialogBurn_Global::~TFormDialogBurn_Global() { CloseComponent(); }

void TFormDialogBurn_Global::BuildControls()
{
    QWidget *client = ClientPanel();
    m_devices = new QComboBox(client);
    m_devices->setObjectName(QStringLiteral("ComboBoxBurnDevices"));
    m_speeds = new DropDownComboBox(client);
    m_speeds->setObjectName(QStringLiteral("ComboBoxDriveSpeed"));
    m_eject = CheckBox("CheckBoxEject", QStringLiteral("Medium nach Brennen auswerfen"), QString(), true, client);
    m_finalize = CheckBox("CheckBoxFinalize", QStringLiteral("Medium abschliessen "),
        QStringLiteral("Medium abschliessen"), true, client);
    m_simulate = CheckBox("CheckBoxSimulate", QStringLiteral("Brennen nur simulieren"),
        QStringLiteral("Brennen nur \"simulieren\""), false, client);
    m_burnProof = CheckBox("CheckBoxBurnProof", QStringLiteral("Buffer Überlauf-Schutz verwenden"),
        QStringLiteral("Burnproof verwenden"), true, client);
    m_joliet = CheckBox("CheckBoxJoliet", QStringLiteral("Joliet Dateisystem erzeugen"),
        QStringLiteral("ein Joliet Dateisystem erzeugen"), true, client);
    // Set from the writer and the kind of disc; nothing the member decides.
    m_burnProof->hide();
    m_joliet->hide();
    // Stays disabled until ShowMedium finds the WriteTest capability.
    m_simulate->setEnabled(false);
    m_options = new QWidget(client);
    m_options->setObjectName(QStringLiteral("PanelOptions"));
    // PanelOptions gets its own layout, and the audio dialog adds its speed box to it.
    new QVBoxLayout(m_options);
    m_options->layout()->setContentsMargins(0, 0, 0, 0);
    m_mediumType = Label("LabelMediumType", QString(), client);
    m_mediumStatus = Label("LabelMediumStatus", QString(), client);
    m_mediumSize = Label("LabelMediumSize", QString(), client);
    m_titleCount = Label("LabelTitleCount", QStringLiteral("0"), client);
    m_sizeBar = new BurnSizeBar(client);

    auto *fields = new QGridLayout;
    fields->addWidget(Label("LabelBurnDevices", QStringLiteral("Brenner"), client, m_devices), 0, 0);
    fields->addWidget(m_devices, 0, 1, 1, 3);
    fields->addWidget(Label("LabelDriveSpeed", QStringLiteral("Speed"), client, m_speeds), 1, 0);
    fields->addWidget(m_speeds, 1, 1);
    fields->addWidget(m_eject, 2, 1, 1, 3);
    fields->addWidget(m_finalize, 3, 1, 1, 3);
    fields->addWidget(m_simulate, 4, 1, 1, 3);
    fields->addWidget(m_options, 5, 1, 1, 3);
    fields->addWidget(Label("LabelMedium", QStringLiteral("Medium"), client), 6, 0);
    fields->addWidget(m_mediumType, 6, 1);
    fields->addWidget(m_mediumStatus, 6, 2);
    fields->addWidget(m_mediumSize, 6, 3);
    fields->addWidget(Label("LabelTitles", QStringLiteral("Anzahl Titel"), client), 7, 0);
    fields->addWidget(m_titleCount, 7, 1);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(2, 1);
    fields->setColumnStretch(3, 1);
    auto *layout = new QVBoxLayout(client);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(m_sizeBar, 0, Qt::AlignHCenter);

    // activated fires only on the member's choice, not on setCurrentIndex. ReadWriters and
    // DeviceChanged therefore call ChooseWriter themselves.
    connect(m_devices, &QComboBox::activated, this, [this] { ChooseWriter(); });
    // Speeds are asked of the writer only when the list is opened, since reading them takes time.
    m_speeds->OnDropDown = [this] { FillSpeeds(); };
}

void TFormDialogBurn_Global::BuildActions()
{
    m_actionInfo = new QAction(QStringLiteral("Info"), this);
    m_actionInfo->setObjectName(QStringLiteral("ActionInfo"));
    SetHint(m_actionInfo, QStringLiteral("Information zum gewählten Brenner anzeigen"));
    m_actionInfo->setEnabled(false);
    m_buttonInfo = new QPushButton(m_actionInfo->text(), ButtonBack()->parentWidget());
    m_buttonInfo->setObjectName(QStringLiteral("ButtonInfo"));
    m_buttonInfo->setAutoDefault(false);
    m_buttonInfo->setEnabled(false);
    SetHint(m_buttonInfo, m_actionInfo->toolTip());
    ButtonColumn()->insertWidget(0, m_buttonInfo);
    connect(m_buttonInfo, &QPushButton::clicked, m_actionInfo, &QAction::trigger);
    connect(m_actionInfo, &QAction::triggered, this, &TFormDialogBurn_Global::ShowInfo);
    // Each button follows its action's enabled state through the changed signal.
    connect(m_actionInfo, &QAction::changed, this, [this] { m_buttonInfo->setEnabled(m_actionInfo->isEnabled()); });

    m_actionBurn = new QAction(QStringLiteral("Brennen"), this);
    m_actionBurn->setObjectName(QStringLiteral("ActionBurn"));
    SetHint(m_actionBurn, QStringLiteral("Brennvorgang starten"));
    m_actionBurn->setEnabled(false);
    ButtonOk()->setObjectName(QStringLiteral("BitBtnOk"));
    ButtonOk()->setText(m_actionBurn->text());
    SetHint(ButtonOk(), m_actionBurn->toolTip());
    ButtonOk()->setEnabled(false);
    // The OK button no longer accepts. It triggers Burn, and the dialog stays open afterwards.
    disconnect(ButtonOk(), &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonOk(), &QPushButton::clicked, m_actionBurn, &QAction::trigger);
    connect(m_actionBurn, &QAction::triggered, this, &TFormDialogBurn_Global::Burn);
    connect(m_actionBurn, &QAction::changed, this, [this] { ButtonOk()->setEnabled(m_actionBurn->isEnabled()); });
    ButtonBack()->setObjectName(QStringLiteral("BitBtnCancel"));
    ButtonBack()->setText(QStringLiteral("Abbruch"));
    ButtonHelp()->hide();

    setTabOrder(m_devices, m_speeds);
    setTabOrder(m_speeds, m_eject);
    setTabOrder(m_eject, m_finalize);
    setTabOrder(m_finalize, m_simulate);
    setTabOrder(m_simulate, ButtonOk());
    setTabOrder(ButtonOk(), m_buttonInfo);
    setTabOrder(m_buttonInfo, ButtonBack());
}

void TFormDialogBurn_Global::SetSongList(TPlayList *songs)
{
    m_songs = songs;
    // The list is kept by pointer and not owned. A null list counts as 0 songs.
    m_titleCount->setText(QString::number(songs ? songs->Count() : 0));
    DrawSizeBar();
    UpdateBurnAction();
}

void TFormDialogBurn_Global::SetListName(const QString &name)
{
    m_listName = name;
    RefreshTexts();
}

void TFormDialogBurn_Global::RefreshTexts()
{
    // The first title that holds %s becomes the pattern, so later calls can rebuild the caption
    // for a new name. For example, "Audio CD brennen [%s]" with "Party" gives "Audio CD brennen
    // [Party]". Only the first %s is replaced.
    if (windowTitle().contains(QLatin1String("%s")))
        m_captionPattern = windowTitle();
    QString caption = m_captionPattern;
    const qsizetype at = caption.indexOf(QLatin1String("%s"));
    if (at >= 0)
        caption.replace(at, 2, m_listName);
    setWindowTitle(caption);
    ButtonOk()->setText(m_actionBurn->text());
    SetHint(ButtonOk(), m_actionBurn->toolTip());
    m_buttonInfo->setText(m_actionInfo->text());
    SetHint(m_buttonInfo, m_actionInfo->toolTip());
    // The placeholder is translated again only when it is the list's sole line after the writers
    // were read.
    if (m_writerCount == 0 && m_painted && m_devices->count() == 1)
        m_devices->setItemText(0, LanguageText("TXT_NoBurningDevice"));
}

void TFormDialogBurn_Global::showEvent(QShowEvent *event)
{
    TFormDialogOkCancel::showEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // The dialog is on the screen before the library starts and the
    // writers are asked, which may take seconds.
    QTimer::singleShot(0, this, &TFormDialogBurn_Global::ReadWriters);
}

void TFormDialogBurn_Global::ShowError()
{
    MsgError(BurnController::ErrorMessage(LanguageText("MSG_BurnError"), m_sdk->LastError(), m_sdk->ErrorText()));
}

void TFormDialogBurn_Global::ReadWriters()
{
    m_painted = true;
    m_devices->clear();
    m_writerCount = 0;
    try {
        // Starting can fail two ways: by throwing EBurningSDK, or by leaving the component
        // inactive.
        m_sdk->SetActive(true);
    } catch (const EBurningSDK &error) {
        MsgError(BurnController::ErrorMessage(LanguageText("MSG_BurnError"), error.Code(), error.Text()));
        return;
    }
    if (!m_sdk->Active()) {
        ShowError();
        return;
    }
    m_sdk->CreateProject(ProjectType());
    if (!m_sdk->ReadDevices()) {
        ShowError();
        return;
    }
    m_writerCount = m_sdk->DeviceCount();
    // With no writers, the single placeholder line carries no address, so ChooseWriter skips the
    // medium read.
    if (m_writerCount == 0)
        m_devices->addItem(LanguageText("TXT_NoBurningDevice"));
    // Writers are numbered from 1, and each line keeps the writer's address as its data.
    for (int i = 1; i <= m_writerCount; ++i)
        m_devices->addItem(m_sdk->DeviceName(i), m_sdk->DeviceAddress(i));
    m_devices->setCurrentIndex(0);
    m_actionInfo->setEnabled(m_writerCount > 0);
    ChooseWriter();
}

void TFormDialogBurn_Global::ClearMedium()
{
    m_speeds->clear();
    m_speedsRead = false;
    m_mediumType->setText(LanguageText("TXT_NoMedium"));
    m_mediumStatus->setText(NoValue);
    m_mediumSize->setText(NoValue);
    m_medium = {};
    m_freeBytes = 0;
    m_burnAllowed = false;
}

void TFormDialogBurn_Global::ChooseWriter()
{
    // A choice or drive event that arrives during WaitForMedium's nested loop lands here. It is
    // only marked, and handled once this read ends.
    if (m_reading) {
        m_changed = true;
        return;
    }
    ClearMedium();
    const QString address = m_devices->currentData().toString();
    // Without a writer there is no disc to wait for.
    if (m_sdk->Active() && m_writerCount > 0 && !address.isEmpty()) {
        m_reading = true;
        MessageWnd().ShowCancel = true;
        // Show reports whether the wait window came up. Without it WaitForMedium does not wait for
        // a disc.
        const bool shown = MessageWnd().Show(this, LanguageText("MSG_DeviceProperties"));
        if (!m_sdk->SelectDevice(address))
            ShowError();
        else if (WaitForMedium(shown))
            ShowMedium();
        if (shown)
            MessageWnd().Hide();
        m_reading = false;
    }
    // Drawn after the medium is read, since the data bar needs its free space.
    DrawSizeBar();
    UpdateBurnAction();
    if (m_changed) {
        m_changed = false;
        // Deferred to the event loop so the listing starts after this call has returned.
        QTimer::singleShot(0, this, &TFormDialogBurn_Global::DeviceChanged);
    }
}

// True once a disc can be read; false when the member cancelled or a drive
// event asks for the writers to be listed again (m_changed).
bool TFormDialogBurn_Global::WaitForMedium(bool waitShown)
{
    if (m_sdk->DeviceReady())
        return true;
    if (!waitShown)
        return false;
    // The loop returns 1 only when the window is not busy and the drive is ready. It returns 0 on
    // cancel or a pending drive change. The poll runs every 250 ms.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(MediumPollMs);
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (MessageWnd().Cancelled() || m_changed)
            loop.exit(0);
        else if (!MessageWnd().Busy() && m_sdk->DeviceReady())
            loop.exit(1);
    });
    poll.start();
    return loop.exec() == 1;
}

void TFormDialogBurn_Global::ShowMedium()
{
    if (!m_sdk->MediumInformation(m_medium))
        ShowError();
    m_mediumType->setText(m_medium.type);
    // The size is in MiB with two decimals. 734003200 bytes shows as 700.00 MB in the local number
    // format.
    m_mediumSize->setText(QLocale().toString(double(m_medium.sizeBytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB"));
    m_freeBytes = m_medium.freeBytes;
    m_mediumStatus->setText(m_medium.present ? StatusText(m_medium.status) : NoValue);
    const bool simulate = m_sdk->Capability(BurnerCapability::WriteTest);
    m_simulate->setEnabled(simulate);
    if (!simulate)
        m_simulate->setChecked(false);
    m_burnProof->setChecked(m_sdk->Capability(BurnerCapability::UnderrunProtection));
    // Index 0 is always the maximum. FillSpeeds later appends speeds 1..n, so list index i is
    // speed i, which ChosenSettings passes on as speedIndex.
    m_speeds->addItem(QStringLiteral("max [") + m_sdk->MaxBurnSpeedText() + QLatin1Char(']'));
    m_speeds->setCurrentIndex(0);
    // Only a present disc that is empty or appendable can be written.
    m_burnAllowed = m_medium.present && m_medium.status != MediumStatus::Complete;
}

void TFormDialogBurn_Global::FillSpeeds()
{
    // Reads once per medium, since ClearMedium resets the flag. If the list does not hold exactly
    // the max line, no medium was read and there is nothing to add.
    if (m_speedsRead || m_speeds->count() != 1 || !m_sdk->Active())
        return;
    m_speedsRead = true;
    const bool shown = MessageWnd().Show(this, LanguageText("MSG_DeviceSpeeds"));
    m_sdk->ReadSpeedTables();
    for (int i = 1; i <= m_sdk->BurnSpeedCount(); ++i)
        m_speeds->addItem(m_sdk->BurnSpeedText(i));
    if (shown)
        MessageWnd().Hide();
}

void TFormDialogBurn_Global::DeviceChanged()
{
    if (m_reading) {
        m_changed = true;
        return;
    }
    // During a burn the writer list is left alone; the medium is read again later.
    if (m_burning || !m_sdk->Active())
        return;
    const QString chosen = m_devices->currentData().toString();
    m_devices->clear();
    m_sdk->ReadDevices();
    m_writerCount = m_sdk->DeviceCount();
    if (m_writerCount == 0)
        m_devices->addItem(LanguageText("TXT_NoBurningDevice"));
    for (int i = 1; i <= m_writerCount; ++i)
        m_devices->addItem(m_sdk->DeviceName(i), m_sdk->DeviceAddress(i));
    // The previous writer is found again by its address. If it is gone, findData gives -1 and the
    // first line is chosen.
    m_devices->setCurrentIndex(std::max(0, m_devices->findData(chosen)));
    m_actionInfo->setEnabled(m_writerCount > 0);
    ChooseWriter();
}

void TFormDialogBurn_Global::UpdateBurnAction()
{
    bool enabled = false;
    try {
        // UsableMedium is a subclass override, so any exception it throws simply leaves burning
        // off.
        enabled = m_burnAllowed && UsableMedium(m_medium) && m_songs && m_songs->Count() > 0;
    } catch (...) {
        enabled = false;
    }
    m_actionBurn->setEnabled(enabled && !m_burning);
}

BurnSettings TFormDialogBurn_Global::ChosenSettings()
{
    BurnSettings settings;
    settings.kind = Kind();
    // A box disabled for a writer without test writing never asks for a simulation, even if
    // ticked.
    settings.simulate = m_simulate->isEnabled() && m_simulate->isChecked();
    settings.underrunProtection = m_burnProof->isChecked();
    settings.eject = m_eject->isChecked();
    settings.finalize = m_finalize->isChecked();
    settings.joliet = m_joliet->isChecked();
    settings.speedIndex = std::max(0, m_speeds->currentIndex());
    settings.listName = m_listName;
    // Applied last, so the subclass overrides the boxes above.
    ApplyBurnSettings(settings);
    return settings;
}

void TFormDialogBurn_Global::Burn()
{
    if (m_burning || !m_burnAllowed || !m_songs || m_songs->Count() == 0)
        return;
    // Set first: it turns the action off, makes done() refuse to close, and makes drive events
    // wait until the burn ends.
    m_burning = true;
    UpdateBurnAction();
    const BurnSettings settings = ChosenSettings();
    TMessageWnd &wait = MessageWnd();
    wait.ShowGauge = true;
    wait.ShowCancel = true;
    const bool shown = wait.Show(this, LanguageText("MSG_AddFiles"));
    if (shown)
        wait.SetMax(100);
    BurnProgress progress;
    progress.OnText = [shown](const QString &key, const QVariantList &arguments) {
        if (shown)
            MessageWnd().SetText(ProgressText(key, arguments));
    };
    progress.OnGauge = [shown](int percent) {
        if (shown)
            MessageWnd().SetPosition(percent);
    };
    progress.Cancelled = [shown] {
        // Events are processed here so the wait window repaints and its cancel button can be
        // pressed during the burn.
        QCoreApplication::processEvents();
        return shown && MessageWnd().Cancelled();
    };
    progress.OnError = [](int code, const QString &text) {
        MsgError(BurnController::ErrorMessage(LanguageText("MSG_BurnError"), code, text));
    };
    m_controller.SetFreeBytes(m_freeBytes);
    m_lastBurn = m_controller.Run(*m_songs, settings, progress);
    if (shown)
        wait.Hide();
    m_burnDone = m_lastBurn.discs > 0;
    // Simulated discs do not count. Real ones add up over several burns in one session and feed
    // DiscsWritten.
    if (!settings.simulate)
        m_discsWritten += m_lastBurn.discs;
    // The disc is not what was read any more: it is read again when the
    // member chooses the writer or a disc comes.
    if (m_burnDone && !settings.simulate) {
        m_burnAllowed = false;
        // The new status is assumed from the finalize choice, not read from the drive.
        m_mediumStatus->setText(StatusText(settings.finalize ? MediumStatus::Complete : MediumStatus::Appendable));
    }
    m_burning = false;
    UpdateBurnAction();
}

void TFormDialogBurn_Global::ShowInfo()
{
    if (!m_sdk->Active() || m_writerCount == 0)
        return;
    QString vendor;
    QString product;
    QString revision;
    if (!m_sdk->DeviceInformation(vendor, product, revision)) {
        ShowError();
        return;
    }
    TFormDialogBurnerInfo info(this);
    // The vendor and product are shown; the revision is read but not passed on.
    info.SetDevice(vendor, product, m_sdk->Capabilities());
    RunDialog(info);
}

void TFormDialogBurn_Global::CloseComponent()
{
    try {
        // Called from both done() and the destructor. On the second call the component is no
        // longer active, so no project is deleted twice.
        if (m_sdk->Active())
            m_sdk->DeleteProject();
        m_sdk->SetActive(false);
    } catch (const EBurningSDK &) {
        // Closing goes on whatever the component says.
    }
}

void TFormDialogBurn_Global::done(int result)
{
    // While a burn runs, Cancel, Escape and the close box all leave the dialog open.
    if (m_burning)
        return;
    CloseComponent();
    TFormDialogOkCancel::done(result);
}

} // namespace wc
