#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace wc {

class IRecordPlaylist;
class IServiceLink;
class RecordingSession;
class TFormStart;

// The windows of other capabilities that the main window opens or docks:
// the service's dialogs and pages, the recorder panel, the updater and the
// first-run dialogs, and the backends the main window's catcher runs on.
// Each default does nothing, does the offline thing or shows the window
// itself, so the main window runs on its own. All calls come on the
// user-interface thread.
class TStartHooks {
public:
    virtual ~TStartHooks() = default;

    // How the settings dialog and the encoder question are shown (tests
    // answer them instead): the result of the modal run.
    std::function<int(QDialog &)> RunDialog;

    // Backends of the catcher. The defaults: a service out of reach, the
    // playlist model.
    virtual IServiceLink *CreateServiceLink();
    virtual IRecordPlaylist *CreateRecordPlaylist();

    // Service pages and dialogs.
    // Shows the top banner (offline page while not Online).
    virtual void LoadTopBanner(TFormStart &form);
    // Told when the probe found no service.
    virtual void ShowNoConnectPage(TFormStart &) { }
    // The login loop (dialog, retries), run for the posted login request.
    virtual void RunLoginLoop(TFormStart &) { }
    virtual void OpenMemberPage(TFormStart &, const QString &) { }
    virtual void OpenFaq(TFormStart &) { }
    // Shows the wish list page in its browser.
    virtual void LoadWishList(TFormStart &form);

    // Recorder panel over the catcher's recording session, created into the
    // radio panel; null keeps the placeholder.
    virtual QWidget *CreateRecorderFrame(TFormStart &, RecordingSession &, QWidget *) { return nullptr; }
    virtual void TranslateRecorderFrame(TFormStart &) { }
    virtual void FinishRecorderFrame(TFormStart &) { }

    // Updates and first-run dialogs. CheckForUpdates returns false when the
    // user cancelled an offered update.
    virtual bool CheckForUpdates(TFormStart &) { return true; }
    virtual void InstallEncoder(TFormStart &) { }
    // The cutter the playlist view asks for; by default the member is told
    // to install one with the system's package manager.
    virtual void InstallCutter(TFormStart &form);
    // The sound-card notice of the first start; closes itself.
    virtual void ShowDeviceDialog(TFormStart &form);
    // The encoder question; true when the member lets it be installed.
    virtual bool AskInstallEncoder(TFormStart &form);
    virtual void ShowSettingsDialog(TFormStart &form);
    // Asked when the user stops a recording; true allows it.
    virtual bool ShowCancelRecordingDialog(TFormStart &) { return true; }
};

} // namespace wc
