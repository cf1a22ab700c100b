/*
 * Builds and runs the main window. The constructor creates the catcher from a service link and a
 * record playlist that the hooks supply, then builds the layout, the tray icon and the library
 * tabs, and routes the catcher's signals to slots that update the status bar, the activity strip
 * and the playlists. Startup runs separately and starts the timer, whose ticks update the clock
 * and call the catcher's Tick. Dialogs and hook calls run inside a TimerPause scope. Closing asks
 * first and then finishes the catcher; EndNow finishes it once without asking and leaves the event
 * loop.
 */
#include "gui/shell/FormStart.h"

#include "config/PathHelpers.h"
#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/base/AppArt.h"
#include "gui/base/QSMsg.h"
#include "gui/browser/BrowserView.h"
#include "gui/burning/BurnCommand.h"
#include "gui/export/ExportCommand.h"
#include "gui/export/FormDialogExportMP3.h"
#include "gui/gain/GainCommand.h"
#include "gui/library/FormMyMusic.h"
#include "gui/library/FormPlaylist.h"
#include "gui/library/StringPlayList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wc {

namespace {

QString today(const QDateTime &now) { return now.date().toString(QStringLiteral("dd.MM.yyyy")); }

// The object name is what findChild and style rules match on.
QFrame *panel(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

} // namespace

TFormStart::TFormStart(TStartHooks *hooks, QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormStart"))
    , m_hooks(hooks ? hooks : new TStartHooks)
{
    // The catcher takes what the hooks return into unique_ptrs, so it owns the service link and
    // the filer that wraps the record playlist.
    m_catcher = std::make_unique<wc::Catcher>(std::unique_ptr<IServiceLink>(m_hooks->CreateServiceLink()), nullptr,
        std::make_unique<RecordingFiler>(std::unique_ptr<IRecordPlaylist>(m_hooks->CreateRecordPlaylist())));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setWindowIcon(AppIcon());
    setMinimumSize(308, 580);
    resize(1007, 744);
    // The timer is not started here. StartupChecks, or the error path of Startup, starts it, so no
    // tick runs before Startup.
    m_timer.setInterval(TimerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TFormStart::TimerTimer);

    BuildLayout();
    BuildTray();
    FinishCreate(); // language file and texts

    // Starting minimized means starting in the narrow layout of the left column only.
    if (Settings().StartMinimized())
        resize(LeftColumnWidth, height());

    ConnectCatcher();
    m_autoSearch->setChecked(Settings().AutoSearch());
    m_autoRecord->setChecked(Settings().AutoRecord());
    LoadStoredSkin(Settings().ProgramDir() + QStringLiteral("Wavecatchery.skn"));
    ConnectSettings();
    // Other code can read and set this window's enabled state through these two functions until
    // the destructor clears them.
    SetMainWindowAccess({[this] { return isEnabled(); }, [this](bool on) { setEnabled(on); }});

    m_datePanel->setText(today(Now()));
    UpdateCaption();
    // The hooks may return no frame. In that case the idle icon stays; otherwise the icon is
    // deleted and the frame takes its place.
    m_recorderFrame = m_hooks->CreateRecorderFrame(*this, m_catcher->Session(), m_radioFrameArea);
    if (m_recorderFrame) {
        delete m_radioFrameArea->findChild<QLabel *>(QStringLiteral("LabelRadioIdle"));
        m_radioFrameArea->layout()->addWidget(m_recorderFrame);
    }
    // The strip and its label stay hidden until the catcher reports a search or a playing station.
    StopAnimation();
    // This needs the tabs from BuildLayout and the catcher's filer, so it runs after both exist.
    DockLibraryPages();
    // The docked pages and their tab captions exist only now, so the texts are set once more.
    RefreshTexts();
}

TFormStart::~TFormStart()
{
    // Teardown order: no tick may run during it. The recorder frame is finished by the hooks
    // before it is deleted, and the catcher is disconnected from this window before the library
    // windows go, so a late signal cannot reach a deleted widget.
    m_timer.stop();
    SetMainWindowAccess({});
    Settings().SetFirstStart(false);
    m_hooks->FinishRecorderFrame(*this);
    delete m_recorderFrame;
    m_catcher->disconnect(this);
    delete m_myMusic;
    delete m_playlistManager;
    m_catcher.reset();
}

// ---------------------------------------------------------------------------
// Layout

QPushButton *TFormStart::AddButton(
    QWidget *parent, const QString &name, const QString &caption, const std::function<void()> &action)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Without autoDefault, Return in this dialog window does not click whichever button has focus.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // The action is copied into the connection, so a temporary std::function passed in is enough.
    connect(button, &QPushButton::clicked, this, [action] { action(); });
    return button;
}

// Stacks the top banner, a middle row and the status bar. In the middle row the left column keeps
// its fixed width and the content area takes all the remaining space.
void TFormStart::BuildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopStrip());
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(BuildLeftColumn());
    middle->addWidget(BuildContentArea(), 1);
    layout->addLayout(middle, 1);
    layout->addWidget(BuildStatusBar());
}

QWidget *TFormStart::BuildTopStrip()
{
    auto *strip = panel(this, QStringLiteral("PanelTop"));
    strip->setFixedHeight(90);
    auto *layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    m_topBanner = CreateBrowser(strip);
    m_topBanner->setObjectName(QStringLiteral("BrowserTopBanner"));
    layout->addWidget(m_topBanner);
    return strip;
}

QWidget *TFormStart::BuildLeftColumn()
{
    auto *column = panel(this, QStringLiteral("PanelLeft"));
    // The compact view shrinks the window to exactly this width.
    column->setFixedWidth(LeftColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildInfoPanel());
    layout->addWidget(BuildRadioPanel());
    layout->addWidget(BuildWishListArea(), 1);
    return column;
}

QWidget *TFormStart::BuildInfoPanel()
{
    auto *info = panel(this, QStringLiteral("PanelInfo"));
    info->setFixedHeight(95);
    auto *layout = new QVBoxLayout(info);
    layout->setContentsMargins(10, 8, 10, 6);
    auto *title = new QLabel(QStringLiteral("Wavecatchery.FM"), info);
    title->setObjectName(QStringLiteral("LabelInfoTitle"));
    auto *icon = new QLabel(info);
    icon->setPixmap(AppIcon().pixmap(40, 40));
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(title, 1);
    layout->addLayout(top, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(AddButton(info, QStringLiteral("ButtonInfoSearch"), QStringLiteral("Suche"),
        [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageSearch()); }));
    buttons->addWidget(AddButton(
        info, QStringLiteral("ButtonInfoMyMusic"), QStringLiteral("Meine Musik"), [this] { OpenMusicFolder(); }));
    // When offline, the help button does nothing.
    buttons->addWidget(AddButton(info, QStringLiteral("ButtonInfoHelp"), QStringLiteral("Hilfe"), [this] {
        if (m_catcher->Online)
            m_hooks->OpenFaq(*this);
    }));
    buttons->addWidget(AddButton(
        info, QStringLiteral("ButtonInfoSettings"), QStringLiteral("Einstellungen"), [this] { OpenSettingsDialog(); }));
    layout->addLayout(buttons);
    return info;
}

QWidget *TFormStart::BuildRadioPanel()
{
    auto *radio = panel(this, QStringLiteral("PanelRadio"));
    radio->setFixedHeight(250);
    auto *layout = new QVBoxLayout(radio);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    m_radioFrameArea = panel(radio, QStringLiteral("PanelRadioFrame"));
    m_radioFrameArea->setFixedHeight(180);
    auto *frameLayout = new QVBoxLayout(m_radioFrameArea);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // Shown until a recorder frame takes the place.
    auto *idle = new QLabel(m_radioFrameArea);
    idle->setObjectName(QStringLiteral("LabelRadioIdle"));
    idle->setAlignment(Qt::AlignCenter);
    idle->setPixmap(AppIcon().pixmap(64, 64));
    frameLayout->addWidget(idle);
    layout->addWidget(m_radioFrameArea);

    auto *activity = panel(radio, QStringLiteral("PanelActivity"));
    auto *activityLayout = new QVBoxLayout(activity);
    activityLayout->setContentsMargins(0, 0, 0, 0);
    activityLayout->setSpacing(2);
    auto *stripRow = new QHBoxLayout;
    m_strip = new TActivityStrip(activity);
    m_strip->setObjectName(QStringLiteral("AnimationActivity"));
    m_activityLabel = new QLabel(QStringLiteral("Suche läuft ..."), activity);
    m_activityLabel->setObjectName(QStringLiteral("LabelActivity"));
    stripRow->addWidget(m_strip);
    stripRow->addWidget(m_activityLabel, 1);
    activityLayout->addLayout(stripRow);

    auto *toggles = new QHBoxLayout;
    // The click stores the new state and starts or stops the search pictures. Stopping leaves the
    // radio pictures running.
    m_autoSearch
        = AddButton(activity, QStringLiteral("ButtonAutoSearch"), QStringLiteral("automatische Suche"), [this] {
              Settings().SetAutoSearch(m_autoSearch->isChecked());
              if (m_autoSearch->isChecked())
                  ShowSearchAnimation();
              else
                  StopSearchAnimation();
          });
    m_autoRecord = AddButton(activity, QStringLiteral("ButtonAutoRecord"), QStringLiteral("Aufnahme automatisch"),
        [this] { Settings().SetAutoRecord(m_autoRecord->isChecked()); });
    m_autoSearch->setToolTip(QStringLiteral("automatische Suche"));
    m_autoRecord->setToolTip(QStringLiteral("Aufnahme beginnt direkt nach Radiostart"));
    // Both toggles become checkable here, so their clicked handlers already read the new checked
    // state.
    for (QPushButton *toggle : {m_autoSearch, m_autoRecord}) {
        toggle->setCheckable(true);
        toggles->addWidget(toggle);
    }
    activityLayout->addLayout(toggles);
    layout->addWidget(activity);
    return radio;
}

QWidget *TFormStart::BuildWishListArea()
{
    auto *area = panel(this, QStringLiteral("PanelWishList"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Meine Wunschliste"), area);
    caption->setObjectName(QStringLiteral("LabelWishList"));
    header->addWidget(caption, 1);
    header->addWidget(AddButton(area, QStringLiteral("ButtonAddSongs"), QStringLiteral("Songs hinzufügen"),
        [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageAddSong()); }));
    layout->addLayout(header);
    m_wishList = CreateBrowser(area);
    m_wishList->setObjectName(QStringLiteral("BrowserWishList"));
    layout->addWidget(m_wishList, 1);
    // Two rows: the column is too narrow for three captions side by side.
    auto *footer = new QGridLayout;
    footer->setSpacing(4);
    footer->addWidget(AddButton(area, QStringLiteral("ButtonEditWishList"), QStringLiteral("Wunschliste bearbeiten"),
                          [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageWish()); }),
        0, 0, 1, 2);
    m_compact = AddButton(
        area, QStringLiteral("ButtonCompact"), QStringLiteral("Kompaktansicht"), [this] { ToggleCompact(); });
    footer->addWidget(m_compact, 1, 0);
    footer->addWidget(AddButton(area, QStringLiteral("ButtonWishMyMusic"), QStringLiteral("Meine Musik"),
                          [this] { OpenMusicFolder(); }),
        1, 1);
    layout->addLayout(footer);
    return area;
}

QWidget *TFormStart::BuildContentArea()
{
    auto *content = panel(this, QStringLiteral("PanelContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(4);
    // One entry per content button. Names are Latin-1; captions go through fromUtf8 so that
    // non-ASCII literals keep their letters.
    const struct {
        const char *name;
        const char *caption;
        std::function<void()> action;
    } buttons[] = {
        {"ButtonMemberArea", "Mitgliederbereich",
            [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageHome()); }},
        {"ButtonMyMusic", "Meine Musik", [this] { OpenMusicFolder(); }},
        {"ButtonAccount", "Account", [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageAccount()); }},
        {"ButtonSettings", "Einstellungen", [this] { OpenSettingsDialog(); }},
        {"ButtonRecommend", "Empfehlen", [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageRecommend()); }},
        {"ButtonSupport", "Support", [this] { m_hooks->OpenMemberPage(*this, TZephraSettings::PageSupport()); }},
    };
    for (const auto &b : buttons)
        strip->addWidget(AddButton(content, QString::fromLatin1(b.name), QString::fromUtf8(b.caption), b.action));
    strip->addStretch(1);
    layout->addLayout(strip);
    m_tabs = new QTabWidget(content);
    m_tabs->setObjectName(QStringLiteral("TabControlContent"));
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs, 1);
    return content;
}

QWidget *TFormStart::BuildStatusBar()
{
    auto *bar = panel(this, QStringLiteral("PanelStatusBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(12);
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("StatusText"));
    m_onlinePicture = new QLabel(bar);
    m_onlinePicture->setObjectName(QStringLiteral("StatusOnline"));
    m_onlinePicture->setFixedSize(16, 16);
    m_userPanel = new QLabel(bar);
    m_userPanel->setObjectName(QStringLiteral("StatusUser"));
    m_datePanel = new QLabel(bar);
    m_datePanel->setObjectName(QStringLiteral("StatusDate"));
    // Filled at once so the clock is not blank until the first tick.
    m_timePanel = new QLabel(Now().toString(QStringLiteral("hh:mm")), bar);
    m_timePanel->setObjectName(QStringLiteral("StatusTime"));
    layout->addWidget(m_statusText, 1);
    layout->addWidget(m_onlinePicture);
    layout->addWidget(m_userPanel);
    layout->addWidget(m_datePanel);
    layout->addWidget(m_timePanel);
    return bar;
}

void TFormStart::BuildTray()
{
    m_tray = new QSystemTrayIcon(AppIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(QStringLiteral("Wavecatchery.FM"));
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Wiederherstellen"), this, &TFormStart::WakeUp)
        ->setObjectName(QStringLiteral("ActionTrayRestore"));
    // Quitting goes through close, so the same confirmation as the close button applies.
    menu->addAction(QStringLiteral("Beenden"), this, &QWidget::close)->setObjectName(QStringLiteral("ActionTrayQuit"));
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            WakeUp();
    });
    // Without a system tray the icon stays hidden, and changeEvent then leaves a minimised window
    // on the taskbar.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

void TFormStart::DockLibraryPages()
{
    m_myMusic = new TFormMyMusic(m_tabs);
    DockChild(m_myMusic);
    // The filer is prepared for today before the playlist window is made.
    PrepareRecordPlaylist();
    m_playlistManager = new TFormPlaylist(m_tabs);
    DockChild(m_playlistManager);
    TStringPlayList *view = m_playlistManager->PlayListCtrl();
    // The export dialog receives a burn command that burns the dialog's own playlist under its
    // list name, as a data disc or not.
    view->ExportCommand = [this](TStringPlayList &songs, bool selectedOnly) {
        TimerPause pause(*this);
        ExportFromView(songs, selectedOnly, [](TFormDialogExportMP3 &hub) {
            hub.BurnCommand = [](TFormDialogExportMP3 &from, bool dataDisc) {
                return BurnPlaylist(&from, *from.Playlist(), from.ListName(), dataDisc);
            };
        });
    };
    view->InstallCutterCommand = [this](TStringPlayList &) {
        TimerPause pause(*this);
        m_hooks->InstallCutter(*this);
    };
    view->NormaliseCommand = [this](TStringPlayList &songs, int mode) {
        TimerPause pause(*this);
        GainFromView(songs, mode);
    };
    // SetMenuSet and SetButtonSet are applied again with their own current values.
    view->SetMenuSet(view->MenuSet());     // offers the loudness commands now they are set
    view->SetButtonSet(view->ButtonSet()); // offers the command now it is set
    ShowRecordPlaylist(true);
    // Tab 0 is the my-music window, docked first.
    m_tabs->setCurrentIndex(0);
}

void TFormStart::ConnectSettings()
{
    // DirectConnection calls Notify at once in the emitting thread instead of queueing it.
    connect(&Settings(), &TZephraSettings::MainWindowNotification, this, &TFormStart::Notify, Qt::DirectConnection);
}

// The window shows what the catcher reports.
void TFormStart::ConnectCatcher()
{
    wc::Catcher *catcher = m_catcher.get();
    connect(catcher, &wc::Catcher::onlineChanged, this, &TFormStart::ShowOnlineState);
    connect(catcher, &wc::Catcher::signedIn, this, [this] { ShowSignInState(true); });
    connect(catcher, &wc::Catcher::signedOut, this, [this] { ShowSignInState(false); });
    connect(catcher, &wc::Catcher::loginRequested, this, &TFormStart::RequestLogin);
    connect(catcher, &wc::Catcher::searchStarted, this, &TFormStart::ShowSearchAnimation);
    connect(catcher, &wc::Catcher::searchStopped, this, &TFormStart::StopAnimation);
    connect(catcher, &wc::Catcher::wishListRefreshed, this, [this] {
        m_wishList->Reload();
        // Lets pending events run, so the reloaded list is painted before the strip is set.
        QCoreApplication::processEvents();
        ShowSearchAnimation();
    });
    // The search shows as soon as the wishes are known, not a tick later.
    connect(catcher, &wc::Catcher::wishListLoaded, this, &TFormStart::ShowSearchAnimation);
    connect(catcher, &wc::Catcher::recordingStarted, this, &TFormStart::ShowRadioAnimation);
    connect(catcher, &wc::Catcher::radioIdle, this, &TFormStart::RadioIdle);
    // A failure text replaces the status text unchanged.
    connect(catcher, &wc::Catcher::failure, m_statusText, &QLabel::setText);
    // Only TagsFailed and KeptPartial change the status text; other outcomes just reload the
    // record list. The third argument is not used.
    connect(catcher, &wc::Catcher::songFiled, this, [this](int outcome, const QString &file, int) {
        SongFiled(file);
        if (RecordingFiler::Outcome(outcome) == RecordingFiler::Outcome::TagsFailed)
            m_statusText->setText(Settings().FormatText(QStringLiteral("MSG_TagsNotWritten"), file));
        if (RecordingFiler::Outcome(outcome) == RecordingFiler::Outcome::KeptPartial)
            m_statusText->setText(
                Settings().FormatText(QStringLiteral("MSG_SongKeptPartial"), file, Catcher().LastFiledReason()));
    });
    // A leftover from an earlier run is logged and filed like a new song. Its partial-keep message
    // always gives the Stopped completeness text.
    connect(catcher, &wc::Catcher::leftoverFiled, this,
        [this](const QString &recording, int outcome, const QString &file, int seconds) {
            qInfo().noquote() << "Recording left by an earlier run" << recording << "filed:" << file << seconds
                              << "s, outcome" << outcome;
            SongFiled(file);
            if (RecordingFiler::Outcome(outcome) == RecordingFiler::Outcome::KeptPartial)
                m_statusText->setText(Settings().FormatText(
                    QStringLiteral("MSG_SongKeptPartial"), file, CompletenessText(Completeness::Stopped)));
        });
}

void TFormStart::ShowSignInState(bool signedIn)
{
    // The login name is shown with "Logged in" or "Logged out". Signing out also stops the radio
    // pictures.
    m_userPanel->setText(Settings().FormatText(QStringLiteral("TXT_User"), Settings().LoginName(),
        signedIn ? QStringLiteral("Logged in") : QStringLiteral("Logged out")));
    if (signedIn)
        ShowSearchAnimation();
    else
        StopAnimation();
}

// ---------------------------------------------------------------------------
// Start

void TFormStart::Startup()
{
    // Any exception from these steps hides the message window, starts the timer so the cycle still
    // runs, and shows the error text.
    try {
        // Before anything records: what an earlier run left half-written.
        m_catcher->FileLeftovers();
        m_hooks->LoadTopBanner(*this);
        // StartupChecks is also true when offline, so the wish list is loaded then, but no login
        // is asked for.
        if (StartupChecks()) {
            m_hooks->LoadWishList(*this);
            if (m_catcher->Online)
                RequestLogin();
        }
    } catch (const std::exception &error) {
        MessageWnd().Hide();
        m_timer.start();
        MsgError(QString::fromLocal8Bit(error.what()));
    }
}

// Returns false only when the update check through the hooks returns false. The timer is stopped
// during the connection and update checks and started again on both paths out.
bool TFormStart::StartupChecks()
{
    bool result = true;
    // On a first start the device dialog comes before any connection is tried.
    if (Settings().FirstStart())
        ShowDeviceDialog();
    m_timer.stop();

    // An address file, when present and not empty, overrides the stored server address.
    if (const QString url = Settings().ReadAddressFile(QStringLiteral("Update.Srv")); !url.isEmpty())
        Settings().SetUpdateServerUrl(url);
    // Reachability is probed against the top banner address.
    Settings().SetProbeUrl(Settings().TopBannerUrl());
    CheckConnection();
    if (!m_catcher->Online) {
        MessageWnd().Hide();
        m_timer.start();
        return result;
    }

    if (Settings().AutoUpdate()) {
        MessageWnd().Caption = Settings().AppName();
        MessageWnd().Show(this, Settings().Text(QStringLiteral("MSG_LookForUpdate")));
        MessageWnd().Hide();
        result = m_hooks->CheckForUpdates(*this);
    }

    if (const QString url = Settings().ReadAddressFile(QStringLiteral("Wavecatchery.srv")); !url.isEmpty())
        Settings().SetServiceUrl(url);
    m_timer.start();

    // When no encoder is found and the user agrees, the encoder is installed and probed for again.
    // The wish list is then reloaded and a login requested.
    if (!Settings().LameExists() && AskInstallEncoder()) {
        TimerPause pause(*this);
        m_hooks->InstallEncoder(*this);
        Settings().Reprobe();
        if (Settings().LameExists())
            MsgInfo(Settings().Text(QStringLiteral("MSG_LameInstalled")));
        m_hooks->LoadWishList(*this);
        RequestLogin();
    }
    return result;
}

// Shows a waiting message while the catcher checks the connection. When offline, the no-connect
// page is shown and the banner stays as it was.
void TFormStart::CheckConnection()
{
    MessageWnd().Caption = Settings().AppName();
    MessageWnd().Show(this, Settings().Text(QStringLiteral("MSG_ConnectServer")));
    const bool online = m_catcher->CheckConnection();
    MessageWnd().Hide();
    if (!online) {
        m_hooks->ShowNoConnectPage(*this);
        return;
    }
    // The banner shown at start is the offline one; once the service is
    // known to answer, the service's own banner replaces it.
    m_hooks->LoadTopBanner(*this);
}

// ---------------------------------------------------------------------------
// The cycle

void TFormStart::TimerTimer()
{
    try {
        const QDateTime now = Now();
        // The date is rewritten only by a tick that falls within the minute shown as 00:00.
        m_timePanel->setText(now.toString(QStringLiteral("hh:mm")));
        if (m_timePanel->text() == QLatin1String("00:00"))
            m_datePanel->setText(today(now));
        m_catcher->Tick();
    } catch (...) {
        // A failing tick leaves the next one to try again.
    }
}

// Queued, so each call runs one login loop after the current event or signal has returned, never
// nested inside the caller.
void TFormStart::RequestLogin() { QMetaObject::invokeMethod(this, &TFormStart::RunLoginLoop, Qt::QueuedConnection); }

void TFormStart::RunLoginLoop()
{
    TimerPause pause(*this);
    m_hooks->RunLoginLoop(*this);
}

void TFormStart::ShowOnlineState(bool online)
{
    // Online shows the online picture with no tooltip. Offline clears the picture and puts the
    // offline text in the tooltip and the status panel.
    m_onlinePicture->setPixmap(online ? OnlinePixmap() : QPixmap());
    m_onlinePicture->setToolTip(online ? QString() : Settings().Text(QStringLiteral("TXT_Offline")));
    if (!online)
        m_statusText->setText(Settings().Text(QStringLiteral("TXT_Offline")));
    // Lets the new state paint at once.
    QCoreApplication::processEvents();
}

void TFormStart::UpdateCaption()
{
    // The title reads as the application name followed by the version in square brackets.
    setWindowTitle(QStringLiteral("%1 [%2]").arg(Settings().AppName(), Settings().Version()));
}

void TFormStart::DockChild(QWidget *window)
{
    window->hide();
    // The tab caption is the window title at docking time; RefreshTexts reads the titles again.
    m_tabs->addTab(window, window->windowTitle());
    window->show();
}

bool TFormStart::ConfirmCancelRecording()
{
    // When confirmation is switched off in the settings, cancelling goes ahead without asking.
    if (!Settings().RecCancel())
        return true;
    TimerPause pause(*this);
    return m_hooks->ShowCancelRecordingDialog(*this);
}

void TFormStart::ShowDeviceDialog()
{
    TimerPause pause(*this);
    m_hooks->ShowDeviceDialog(*this);
}

bool TFormStart::AskInstallEncoder()
{
    TimerPause pause(*this);
    return m_hooks->AskInstallEncoder(*this);
}

// ---------------------------------------------------------------------------
// Activity strip

void TFormStart::StartAnimation()
{
    m_activityLabel->show();
    m_strip->show();
    m_strip->Start();
}

void TFormStart::StopAnimation()
{
    m_strip->Stop();
    m_strip->hide();
    m_strip->SetPictures(TActivityStrip::NoPictures);
    m_activityLabel->hide();
}

void TFormStart::ShowRadioAnimation()
{
    // A running radio strip is left alone so that it does not restart from its first frame.
    if (m_strip->Running() && m_strip->CurrentPictures() == TActivityStrip::RadioPictures)
        return;
    StopAnimation();
    m_activityLabel->setText(Settings().Text(QStringLiteral("TXT_RadioPlaying")));
    m_strip->SetPictures(TActivityStrip::RadioPictures);
    StartAnimation();
}

void TFormStart::ShowSearchAnimation()
{
    // Any running pictures block this, so a search never replaces a playing station.
    if (m_strip->Running() && m_strip->CurrentPictures() != TActivityStrip::NoPictures)
        return;
    StopAnimation();
    // Search pictures appear only when logged in, with automatic search on and a wish list that is
    // not empty; otherwise the strip stays hidden.
    if (m_catcher->LoggedIn && Settings().AutoSearch() && !m_catcher->WishListEmpty()) {
        m_activityLabel->setText(Settings().Text(QStringLiteral("TXT_Searching")));
        m_strip->SetPictures(TActivityStrip::SearchPictures);
        StartAnimation();
    }
}

void TFormStart::StopSearchAnimation()
{
    // Stops the search pictures but keeps the radio ones.
    if (m_strip->CurrentPictures() != TActivityStrip::RadioPictures)
        StopAnimation();
}

void TFormStart::RadioIdle()
{
    // When the radio stops, the strip falls back to the search pictures if their conditions hold.
    TimerPause pause(*this);
    StopAnimation();
    ShowSearchAnimation();
}

// ---------------------------------------------------------------------------
// Record playlist

void TFormStart::PrepareRecordPlaylist() { m_catcher->Filer().Prepare(Now().date()); }

void TFormStart::ShowRecordPlaylist(bool select)
{
    // Does nothing before DockLibraryPages has made the playlist window.
    if (!m_playlistManager)
        return;
    PrepareRecordPlaylist();
    m_playlistManager->SetRecordPlaylistName(RecordPlaylistName());
    // Selecting also switches to the standard page and reloads the record list before choosing it.
    if (select) {
        m_playlistManager->SetCurrentPage(TFormPlaylist::PageStandard);
        m_playlistManager->ReloadList(RecordPlaylistName(), true);
        m_playlistManager->SelectList(RecordPlaylistName());
    }
}

void TFormStart::SaveRecordPlaylist()
{
    m_catcher->Filer().Save();
    if (m_playlistManager)
        m_playlistManager->ReloadList(QString(), true);
}

// A song was filed (kept or deleted): the library windows show the list anew.
void TFormStart::SongFiled(const QString &file)
{
    Q_UNUSED(file); // the my-music window watches the folder itself
    if (m_playlistManager)
        m_playlistManager->ReloadList(RecordPlaylistName(), true);
}

bool TFormStart::QueryCancelRecording(const QString &) { return ConfirmCancelRecording(); }

// ---------------------------------------------------------------------------
// Buttons, hints, window

void TFormStart::OpenMusicFolder()
{
    // The music folder is quoted, so a path with spaces reaches xdg-open as one argument.
    RunProgram(QStringLiteral("xdg-open ") + QuoteForCommandLine(Settings().MusicDir()), false, false);
}

void TFormStart::OpenSettingsDialog()
{
    // The settings stay closed while the strip shows the radio pictures.
    if (m_strip->Running() && m_strip->CurrentPictures() == TActivityStrip::RadioPictures) {
        MsgInfo(Settings().Text(QStringLiteral("MSG_RadioIsActive")));
        return;
    }
    TimerPause pause(*this);
    m_hooks->ShowSettingsDialog(*this);
}

void TFormStart::ToggleCompact()
{
    // The caption tells the state. When it does not offer compact, the window is narrow and widens
    // to the screen's right edge: at x 100 on a 1920 wide screen it becomes 1820 wide, or 1024
    // minus x without a screen. The resize then updates the caption through resizeEvent.
    if (m_compact->text() != Settings().Text(QStringLiteral("TXT_Compact"))) {
        const QScreen *screen = this->screen();
        const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
        resize(qMax(minimumWidth(), screenWidth - x()), height());
    } else {
        // Shrinks to the left column width, but never below the minimum width.
        resize(qMax(minimumWidth(), LeftColumnWidth), height());
    }
}

void TFormStart::Notify(int, int)
{
    // Passed on to child windows in the original design; this window has none
    // that listen, so the notification ends here.
}

void TFormStart::ApplicationHint(const QString &hint)
{
    // Only the part before the first "\n\r" is shown, so "Open\n\rmore" shows "Open".
    const qsizetype cut = hint.indexOf(QLatin1String("\n\r"));
    m_statusText->setText(cut >= 0 ? hint.left(cut) : hint);
    // Between hints the panel tells that the service is out of reach.
    if (hint.isEmpty() && !m_catcher->Online)
        m_statusText->setText(Settings().Text(QStringLiteral("TXT_Offline")));
}

void TFormStart::WakeUp()
{
    showNormal();
    raise();
    activateWindow();
}

void TFormStart::RefreshTexts()
{
    // Here the panel shows the system user and machine name; sign-in changes replace them with the
    // login name and state.
    m_userPanel->setText(Settings().FormatText(QStringLiteral("TXT_User"), UserLoginName(), MachineName()));
    UpdateCompactCaption();
    // The library pages are null until DockLibraryPages runs.
    if (m_playlistManager)
        m_playlistManager->Translate();
    if (m_myMusic)
        m_myMusic->Translate();
    // Tab captions are read after the pages are translated, so they pick up the new titles.
    for (int i = 0; m_tabs && i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, m_tabs->widget(i)->windowTitle());
    m_hooks->TranslateRecorderFrame(*this);
}

void TFormStart::resizeEvent(QResizeEvent *event)
{
    TFormFPDialogMain::resizeEvent(event);
    // Resize events can come before BuildLayout has made the button.
    if (m_compact)
        UpdateCompactCaption();
}

void TFormStart::UpdateCompactCaption()
{
    // The button offers what a click does: compact when wide, detail when narrow.
    m_compact->setText(
        Settings().Text(width() > LeftColumnWidth + 10 ? QStringLiteral("TXT_Compact") : QStringLiteral("TXT_Detail")));
}

bool TFormStart::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips from hovered widgets go to the status panel and are consumed here.
        ApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TFormFPDialogMain::event(event);
}

void TFormStart::changeEvent(QEvent *event)
{
    TFormFPDialogMain::changeEvent(event);
    // Minimised, the window lives in the notification area.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray && m_tray->isVisible())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void TFormStart::reject()
{
    close(); // Escape asks like the close button does
}

void TFormStart::closeEvent(QCloseEvent *event)
{
    // No tick runs while the question is open; when the user declines, the timer starts again and
    // the window stays.
    m_timer.stop();
    if (!MsgConfirm(Settings().Text(QStringLiteral("MSG_FSBeenden")))) {
        m_timer.start();
        event->ignore();
        return;
    }
    event->accept();
    // The window is hidden and painted away before the catcher finishes filing.
    hide();
    QCoreApplication::processEvents();
    // Kept as far as it got, like at the end of the command-line catcher.
    m_catcher->FinishNow();
}

void TFormStart::EndNow()
{
    // std::exchange returns the old flag, so only the first call goes past this point.
    if (std::exchange(m_ended, true))
        return; // filing runs the event loop: a second signal may come
    // Unlike closing, this asks nothing before stopping and filing.
    m_timer.stop();
    hide();
    m_catcher->FinishNow();
    // Also the loops of a dialog that is open now.
    QCoreApplication::exit(0);
}

} // namespace wc
