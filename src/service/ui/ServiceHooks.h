#pragma once

#include "app/StartHooks.h"
#include "recorder/frame/FramePlayer.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace wc {

class TFormBrowserDialogError;
class TFormDialogLogin;
class TFormDialogWelcome;
class TServiceDownload;

// The main window's work with the service: the connection probe, the login
// loop and its dialogs, the top banner, member pages, the wish list page,
// the radio list requests through the download channel and the answers they
// bring, and the recorder panel that records the stations of a radio list.
// User-interface thread only.
class TServiceHooks : public TStartHooks {
public:
    // The longest a service request may take before the channel gives it
    // up (the login loop and the search cycle wait for it).
    static constexpr int RequestLimitMs = 90000;
    static constexpr int WishListLoadLimitMs = 20000;

    TServiceHooks();
    ~TServiceHooks() override;

    // How the dialogs are shown (tests answer them instead): the result of
    // the modal run (QDialog::Accepted or Rejected).
    std::function<int(TFormDialogLogin &)> RunLoginDialog;
    std::function<int(TFormBrowserDialogError &)> RunServicePage;
    std::function<int(TFormDialogWelcome &)> RunWelcome;
    std::function<int(QDialog &)> RunCancelRecordingDialog;
    // Opens a member page or the FAQ in the desktop browser.
    std::function<void(const QUrl &)> OpenInBrowser;

    void CheckConnection(TFormStart &form, bool probe) override;
    void LoadTopBanner(TFormStart &form) override;
    void RunLoginLoop(TFormStart &form) override;
    void OpenMemberPage(TFormStart &form, const QString &page) override;
    void OpenFaq(TFormStart &form) override;

    void LoadWishList(TFormStart &form) override;
    void RefreshWishList(TFormStart &form) override;
    void RequestRadioList(TFormStart &form) override;
    bool WishListEmpty(const TFormStart &form) const override;

    QWidget *CreateRecorderFrame(TFormStart &form, QWidget *parent) override;
    void TranslateRecorderFrame(TFormStart &form) override;
    void FinishRecorderFrame(TFormStart &form) override;
    bool ShowCancelRecordingDialog(TFormStart &form) override;

    // Starts a service download (the answer is handled when it completes).
    void Download(TFormStart &form, const QString &url);
    void SendLogin(TFormStart &form, const QString &name, const QString &digest);
    void ShowNoConnectPage();
    void ShowSignInFailurePage();
    // Handles a complete answer of the download channel.
    void AnswerArrived(TFormStart &form, const QByteArray &answer);

    TPlayerFrame *Frame() const { return m_frame; }
    TServiceDownload &Channel() { return *m_download; }

private:
    void ShowServicePage(const QUrl &url);
    void WaitForRequest(TFormStart &form);

    std::unique_ptr<TServiceDownload> m_download;
    QByteArray m_answer;
    QPointer<TPlayerFrame> m_frame;
    TFormStart *m_form = nullptr;
};

} // namespace wc
