/*
 * Drives the main window's service screens: the login loop, the failure and offline pages, the top
 * banner, member pages, the wish list and the recorder frame. Each modal dialog runs through one
 * of the Run... function members set in the constructor, so a caller can replace how it is
 * answered. Service addresses come from ServiceSession::ServiceAddress, built from a configured
 * URL and an ordered argument list. Local pages come from a pattern filled with the program folder
 * and the language. The banner and member pages carry the catcher's password digest.
 */
#include "gui/service/ServiceHooks.h"

#include "catcher/NetServiceLink.h"
#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"
#include "gui/browser/BrowserView.h"
#include "gui/recorder/FormDialogCancelRec.h"
#include "gui/service/FormBrowserDialogError.h"
#include "gui/service/FormDialogLogin.h"
#include "gui/service/FormDialogWelcome.h"
#include "gui/shell/FormStart.h"
#include "platform/EventWait.h"
#include "service/ServiceSession.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScopeGuard>

namespace wc {

namespace {

QUrl localPage(const QString &pattern)
{
    // Fills the pattern with the program folder and the language index, in that order, and turns
    // the result into a file URL.
    return QUrl::fromLocalFile(FormatMessage(pattern, {Settings().ProgramDir(), Settings().Language()}));
}

} // namespace

TServiceHooks::TServiceHooks()
{
    // By default each dialog runs modally and returns exec's result.
    RunLoginDialog = [](TFormDialogLogin &dialog) { return dialog.exec(); };
    RunServicePage = [](TFormBrowserDialogError &dialog) { return dialog.exec(); };
    RunWelcome = [](TFormDialogWelcome &dialog) { return dialog.exec(); };
    RunCancelRecordingDialog = [](QDialog &dialog) { return dialog.exec(); };
    // Member pages carry the password digest: never on a command line.
    OpenInBrowser = [](const QUrl &url) { OpenUrlWithCredentials(url.toString()); };
}

TServiceHooks::~TServiceHooks() = default;

IServiceLink *TServiceHooks::CreateServiceLink() { return new NetServiceLink; }

// ---------------------------------------------------------------------------
// Connection and login

void TServiceHooks::ShowServicePage(const QUrl &url)
{
    TFormBrowserDialogError dialog;
    dialog.Navigate(url);
    dialog.SetTrigger(1, QStringLiteral("#"));
    // The page dialog gets a fixed client area of 380 by 500 before its modal run.
    dialog.SetClientWidth(380);
    dialog.SetClientHeight(500);
    RunServicePage(dialog);
}

void TServiceHooks::ShowNoConnectPage(TFormStart &) { ShowServicePage(localPage(TZephraSettings::NoConnectPage())); }

void TServiceHooks::ShowSignInFailurePage()
{
    ShowServicePage(ServiceSession::ServiceAddress(Settings().SignInFailureUrl(), {Settings().Language()}));
}

void TServiceHooks::LoadTopBanner(TFormStart &form)
{
    // While offline, the banner is a local page and no login data goes into its address.
    if (!form.Catcher().Online) {
        form.TopBanner()->Navigate(localPage(TZephraSettings::TopBannerOffline()));
        return;
    }
    // The last argument is "t" or "f", taken from the free-songs recording setting.
    form.TopBanner()->Navigate(ServiceSession::ServiceAddress(Settings().TopBannerUrl(),
        {ServiceSession::EncodeLoginName(Settings().LoginName()), form.Catcher().PasswordDigest, Settings().Language(),
            QString(Settings().StartRecSongs() ? QStringLiteral("t") : QStringLiteral("f"))}));
}

void TServiceHooks::RunLoginLoop(TFormStart &form)
{
    Catcher &catcher = form.Catcher();
    // The digest is cleared first, so the banner and member pages built during the loop use only
    // what this login provides.
    catcher.PasswordDigest.clear();
    auto dialog = std::make_unique<TFormDialogLogin>();
    // Runs on every exit from this method, breaks included. It hides the message window and copies
    // the catcher's login state into LoginOk before the dialog is destroyed, because the
    // destructor uses LoginOk to decide whether to store the password.
    const auto cleanUp = qScopeGuard([&] {
        MessageWnd().Hide();
        dialog->LoginOk = catcher.LoggedIn;
        dialog.reset();
    });
    do {
        // On the first pass Attempts is 0, so nothing is sent and the dialog is shown. Each use of
        // Starten raises Attempts, and the next pass sends the name and digest while the message
        // window shows.
        if (dialog->Attempts > 0) {
            MessageWnd().Caption = Settings().AppName();
            MessageWnd().Show(&form, Settings().Text(QStringLiteral("MSG_ZephraLogin")));
            catcher.SendLogin(dialog->UserName(), dialog->PasswordDigest());
            catcher.WaitForRequest();
            MessageWnd().Hide();
        }
        if (dialog->Attempts > 0 && !catcher.LoggedIn) {
            // With MaxTries 3, the first three failures show the failure page and then the dialog
            // again. The fourth failure raises Attempts to 4, which shows the error and ends the
            // loop.
            if (dialog->Attempts > dialog->MaxTries) {
                MsgError(Settings().Text(QStringLiteral("MSG_LoginMaxTry")));
                break;
            }
            ShowSignInFailurePage();
        }
        if (catcher.LoggedIn) {
            LoadTopBanner(form);
            form.ShowSearchAnimation();
            if (Settings().StartMainPage())
                OpenMemberPage(form, TZephraSettings::PageHome());
        } else {
            // Cancelling the dialog leaves the loop while still logged out. Otherwise the name is
            // stored before the next pass sends it.
            if (RunLoginDialog(*dialog) != QDialog::Accepted)
                break;
            Settings().SetLoginName(dialog->UserName());
        }
    } while (!catcher.LoggedIn);

    // Reached on every exit from the loop, logged in or not. The welcome dialog shows only while
    // the form's flag is pending and the welcome setting is on, and the flag is cleared so it
    // shows only once.
    if (form.WelcomePending && Settings().Welcome()) {
        form.WelcomePending = false;
        TFormDialogWelcome welcome(catcher.PasswordDigest);
        RunWelcome(welcome);
    }
}

void TServiceHooks::OpenMemberPage(TFormStart &form, const QString &page)
{
    // While offline, no member page opens.
    if (!form.Catcher().Online)
        return;
    OpenInBrowser(ServiceSession::ServiceAddress(Settings().LoginUrl(),
        {ServiceSession::EncodeLoginName(Settings().LoginName()), form.Catcher().PasswordDigest, page,
            Settings().Language()}));
}

void TServiceHooks::OpenFaq(TFormStart &form)
{
    if (form.Catcher().Online)
        OpenInBrowser(ServiceSession::ServiceAddress(Settings().FaqUrl(), {Settings().Language()}));
}

// ---------------------------------------------------------------------------
// Wish list and radio list

void TServiceHooks::LoadWishList(TFormStart &form)
{
    TBrowserView *browser = form.WishListBrowser();
    if (form.Catcher().Online)
        browser->Navigate(QUrl(Catcher::WishListUrl()));
    else
        browser->Navigate(localPage(TZephraSettings::WishlistOfflinePage()));
    // Keeps processing events while the page is loading, with WishListLoadLimitMs as the limit.
    ProcessEventsWhile([browser] { return browser->IsLoading(); }, WishListLoadLimitMs);
}

// ---------------------------------------------------------------------------
// Recorder frame

QWidget *TServiceHooks::CreateRecorderFrame(TFormStart &form, RecordingSession &session, QWidget *parent)
{
    auto *frame = new TPlayerFrame(session, parent);
    // Held in a QPointer, so translating and finishing skip a frame that has already been deleted.
    m_frame = frame;
    frame->OnQueryCancelRecording
        = [&form](const QString &file, bool &allow) { allow = form.QueryCancelRecording(file); };
    return frame;
}

void TServiceHooks::TranslateRecorderFrame(TFormStart &)
{
    if (m_frame)
        m_frame->Translate();
}

void TServiceHooks::FinishRecorderFrame(TFormStart &)
{
    if (m_frame)
        m_frame->Done();
}

bool TServiceHooks::ShowCancelRecordingDialog(TFormStart &form)
{
    TFormDialogCancelRec dialog(&form);
    // Only an accepted dialog confirms cancelling the recording.
    return RunCancelRecordingDialog(dialog) == QDialog::Accepted;
}

} // namespace wc
