#pragma once

#include "catcher/Catcher.h"
#include "gui/base/FormFPDialogMain.h"
#include "gui/shell/ActivityStrip.h"
#include "gui/shell/StartHooks.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace wc {

class TBrowserView;
class TFormMyMusic;
class TFormPlaylist;

// The main window: the service's web panels, the radio panel with the
// recorder frame, the wish list, the library pages, and the 30-second clock
// of the catcher, which searches for, records and files wished songs. The
// window shows what the catcher reports; the catcher holds the state flags.
// User-interface thread only.
class TFormStart : public TFormFPDialogMain {
    Q_OBJECT
public:
    static constexpr int TimerIntervalMs = 30000;
    static constexpr int LeftColumnWidth = 303;
    static constexpr int NotifyExportDone = 1425;

    // Builds the window (the create handler up to the docked pages). hooks
    // may be null (all defaults); the window owns it.
    explicit TFormStart(TStartHooks *hooks = nullptr, QWidget *parent = nullptr);
    ~TFormStart() override;

    // The rest of the start: top banner, start-up checks, wish list, login.
    // A failure is shown in an error box and ends the start early.
    void Startup();

    // The search-and-record cycle with its state flags.
    wc::Catcher &Catcher() const { return *m_catcher; }
    // The day's record playlist.
    QString RecordPlaylistName() const { return m_catcher->Filer().PlaylistName(); }
    QString RecordPlaylistPath() const { return m_catcher->Filer().PlaylistPath(); }
    IRecordPlaylist &RecordPlaylist() const { return m_catcher->Filer().Playlist(); }
    TStartHooks &Hooks() const { return *m_hooks; }
    // The welcome dialog has not been offered in this run yet.
    bool WelcomePending = true;

    void ShowOnlineState(bool online);

    void RequestLogin();
    void UpdateCaption();
    void DockChild(QWidget *window);
    bool ConfirmCancelRecording();
    void ShowDeviceDialog();
    bool AskInstallEncoder();
    bool StartupChecks();
    // Probes the service with the wait window up; the no-connect page when
    // it does not answer.
    void CheckConnection();
    void TimerTimer();

    void StartAnimation();
    void StopAnimation();
    void ShowRadioAnimation();
    void ShowSearchAnimation();
    void StopSearchAnimation();
    void RadioIdle();

    void PrepareRecordPlaylist();
    void ShowRecordPlaylist(bool select);
    void SaveRecordPlaylist();

    // Asked by the recorder panel's Stop button.
    bool QueryCancelRecording(const QString &path);

    // Notification relay from the settings store and the exports (code,
    // argument). The window has no child windows to pass them on to.
    void Notify(int code, int argument);
    // The application hint: shows the text up to a line feed followed by a
    // carriage return in the status panel.
    void ApplicationHint(const QString &hint);
    // Brings the window back, e.g. when a second start asks for it.
    void WakeUp();
    // Ends the program without asking (SIGTERM at a desktop logout, SIGINT):
    // what records now is filed as a stopped, partial recording, then the
    // running event loops end. Before the main loop runs, the entry asks
    // Ended() instead of starting it.
    void EndNow();
    bool Ended() const { return m_ended; }
    // Compact view (left column only) or detail view.
    void ToggleCompact();

    void RefreshTexts() override;

    // Parts for the service, the tests and the later parts.
    QTimer &Timer() { return m_timer; }
    TBrowserView *TopBanner() const { return m_topBanner; }
    TBrowserView *WishListBrowser() const { return m_wishList; }
    QWidget *RadioFrameArea() const { return m_radioFrameArea; }
    TActivityStrip *ActivityStrip() const { return m_strip; }
    QLabel *ActivityLabel() const { return m_activityLabel; }
    QPushButton *AutoSearchButton() const { return m_autoSearch; }
    QPushButton *AutoRecordButton() const { return m_autoRecord; }
    QPushButton *CompactButton() const { return m_compact; }
    QTabWidget *Tabs() const { return m_tabs; }
    QLabel *StatusText() const { return m_statusText; }
    QLabel *UserPanel() const { return m_userPanel; }
    QLabel *OnlinePicture() const { return m_onlinePicture; }
    QLabel *DatePanel() const { return m_datePanel; }
    QLabel *TimePanel() const { return m_timePanel; }

    // The clock the timer cycle reads (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Switches the timer off for the lifetime of the guard and on again
    // afterwards (also when the guarded dialog fails).
    class TimerPause {
    public:
        explicit TimerPause(TFormStart &form)
            : m_form(form)
        {
            m_form.m_timer.stop();
        }
        ~TimerPause() { m_form.m_timer.start(); }
        TimerPause(const TimerPause &) = delete;
        TimerPause &operator=(const TimerPause &) = delete;

    private:
        TFormStart &m_form;
    };

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void reject() override;

private:
    void BuildLayout();
    QWidget *BuildTopStrip();
    QWidget *BuildLeftColumn();
    QWidget *BuildInfoPanel();
    QWidget *BuildRadioPanel();
    QWidget *BuildWishListArea();
    QWidget *BuildContentArea();
    QWidget *BuildStatusBar();
    void BuildTray();
    void DockLibraryPages();
    void ConnectSettings();
    void OpenMusicFolder();
    void UpdateCompactCaption();
    void OpenSettingsDialog();
    void RunLoginLoop();
    void ConnectCatcher();
    void SongFiled(const QString &file);
    void ShowSignInState(bool signedIn);
    QPushButton *AddButton(
        QWidget *parent, const QString &name, const QString &caption, const std::function<void()> &action);

    std::unique_ptr<TStartHooks> m_hooks;
    std::unique_ptr<wc::Catcher> m_catcher;
    QTimer m_timer;

    TBrowserView *m_topBanner = nullptr;
    TBrowserView *m_wishList = nullptr;
    QWidget *m_radioFrameArea = nullptr;
    QWidget *m_recorderFrame = nullptr;
    TActivityStrip *m_strip = nullptr;
    QLabel *m_activityLabel = nullptr;
    QPushButton *m_autoSearch = nullptr;
    QPushButton *m_autoRecord = nullptr;
    QPushButton *m_compact = nullptr;
    QTabWidget *m_tabs = nullptr;
    TFormMyMusic *m_myMusic = nullptr;
    TFormPlaylist *m_playlistManager = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_userPanel = nullptr;
    QLabel *m_onlinePicture = nullptr;
    QLabel *m_datePanel = nullptr;
    QLabel *m_timePanel = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_ended = false;
};

} // namespace wc
