#pragma once

#include "gui/recorder/PlayerFrame.h"
#include "gui/shell/StartHooks.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace wc {

class TFormBrowserDialogError;
class TFormDialogDownloadFinder;
class TFormDialogLogin;
class TFormDialogWelcome;

// The main window's windows for the service: the login loop and its
// dialogs, the no-connect and sign-in failure pages, the top banner, member
// pages, the wish list page, and the recorder panel over the catcher's
// recording session. The catcher does the service work itself.
// User-interface thread only.
class TServiceHooks : public TStartHooks {
public:
    static constexpr int WishListLoadLimitMs = 20000;

    TServiceHooks();
    ~TServiceHooks() override;

    // How the dialogs are shown (tests answer them instead): the result of
    // the modal run (QDialog::Accepted or Rejected).
    std::function<int(TFormDialogLogin &)> RunLoginDialog;
    std::function<int(TFormBrowserDialogError &)> RunServicePage;
    std::function<int(TFormDialogWelcome &)> RunWelcome;
    std::function<int(QDialog &)> RunCancelRecordingDialog;
    // The update offer (download finder), shown modally.
    std::function<int(TFormDialogDownloadFinder &)> RunDownloadFinder;
    // Opens a member page or the FAQ in the desktop browser.
    std::function<void(const QUrl &)> OpenInBrowser;

    IServiceLink *CreateServiceLink() override;
    void LoadTopBanner(TFormStart &form) override;
    void ShowNoConnectPage(TFormStart &form) override;
    void RunLoginLoop(TFormStart &form) override;
    void OpenMemberPage(TFormStart &form, const QString &page) override;
    void OpenFaq(TFormStart &form) override;
    void LoadWishList(TFormStart &form) override;

    QWidget *CreateRecorderFrame(TFormStart &form, RecordingSession &session, QWidget *parent) override;
    void TranslateRecorderFrame(TFormStart &form) override;
    void FinishRecorderFrame(TFormStart &form) override;
    bool ShowCancelRecordingDialog(TFormStart &form) override;
    // The service's scripts look for an update (offered until the member
    // declines or none is left) and install the encoder.
    bool CheckForUpdates(TFormStart &form) override;
    void InstallEncoder(TFormStart &form) override;
    void InstallCutter(TFormStart &form) override;

    void ShowSignInFailurePage();

    TPlayerFrame *Frame() const { return m_frame; }

private:
    void ShowServicePage(const QUrl &url);

    QPointer<TPlayerFrame> m_frame;
};

} // namespace wc
