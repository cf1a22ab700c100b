/*
 * Connects the main window to the service: the connection probe, the login loop, the banner and
 * wish list pages, and requests sent through one download channel. Answers arrive asynchronously:
 * OnBegin empties the buffers and sets RequestPending, OnData appends blocks, and OnComplete hands
 * the whole answer to AnswerArrived. AnswerArrived classifies the answer and updates the login
 * state, the stations and the wish list. Blocking steps spin the event loop until a flag clears or
 * a time limit passes. Most entry points set m_form, which the download callbacks read; once
 * FinishRecorderFrame clears it, completed answers are dropped.
 */
#include "service/ui/ServiceHooks.h"

#include "app/BrowserView.h"
#include "app/FormStart.h"
#include "app/QSMsg.h"
#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "platform/EventWait.h"
#include "recorder/frame/FormDialogCancelRec.h"
#include "recorder/frame/FramePlayer.h"
#include "service/QSHttp.h"
#include "service/ServiceDownload.h"
#include "service/ServiceExchange.h"
#include "service/ServiceNetwork.h"
#include "service/ServiceSession.h"
#include "service/ui/FormBrowserDialogError.h"
#include "service/ui/FormDialogLogin.h"
#include "service/ui/FormDialogWelcome.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScopeGuard>

namespace wc {

namespace {

QUrl localPage(const QString &pattern)
{
    // The pattern receives the program folder and the language as its two arguments, so each
    // language can have its own local page.
    return QUrl::fromLocalFile(FormatMessage(pattern, {Settings().ProgramDir(), Settings().Language()}));
}

} // namespace

TServiceHooks::TServiceHooks() : m_download(std::make_unique<TServiceDownload>())
{
    // A service that accepts a request and never answers must not stop the
    // login loop or the search cycle for good.
    m_download->TimeLimitMs = RequestLimitMs;
    // By default each hook runs its dialog modally and returns the exec() result; tests can
    // replace them.
    RunLoginDialog = [](TFormDialogLogin &dialog) { return dialog.exec(); };
    RunServicePage = [](TFormBrowserDialogError &dialog) { return dialog.exec(); };
    RunWelcome = [](TFormDialogWelcome &dialog) { return dialog.exec(); };
    RunCancelRecordingDialog = [](QDialog &dialog) { return dialog.exec(); };
    OpenInBrowser = [](const QUrl &url) { OpenUrl(url.toString()); };

    // RequestPending is also set here, so a download started without SendLogin still holds
    // WaitForRequest and the search cycle.
    m_download->OnBegin = [this] {
        m_answer.clear();
        if (m_form) {
            m_form->DownloadBuffer.clear();
            m_form->RequestPending = true;
        }
    };
    m_download->OnData = [this](const QByteArray &block) { m_answer += block; };
    m_download->OnComplete = [this](bool ok) {
        if (!m_form)
            return;
        TFormStart &form = *m_form;
        // The answer is moved out before it is handled, so a download started from inside
        // AnswerArrived begins with an empty buffer.
        const QByteArray answer = std::exchange(m_answer, QByteArray());
        try {
            // A failed download changes nothing.
            if (ok)
                AnswerArrived(form, answer);
        } catch (...) {
            // An answer that cannot be handled changes nothing either.
        }
        // The flag is cleared after a failure or an exception too; this is what ends the wait in
        // WaitForRequest.
        form.RequestPending = false;
    };
}

TServiceHooks::~TServiceHooks()
{
    // OnComplete is cleared before Cancel, so cancelling cannot run the answer handler while this
    // object is being destroyed.
    m_download->OnComplete = nullptr;
    m_download->Cancel();
}

// ---------------------------------------------------------------------------
// Connection and login

void TServiceHooks::CheckConnection(TFormStart &form, bool probe)
{
    // With probe false, nothing is sent and the form is simply marked offline.
    m_form = &form;
    bool online = false;
    if (probe) {
        TQSHttp http;
        MessageWnd().Caption = Settings().AppName();
        MessageWnd().Show(&form, Settings().Text(QStringLiteral("MSG_ConnectServer")));
        http.SetReadTimeout(15000);
        online = http.GetUrl(Settings().ProbeUrl());
        MessageWnd().Hide();
        if (!online)
            ShowNoConnectPage();
    }
    // SetOnline must come before LoadTopBanner, because LoadTopBanner chooses the page by
    // form.Online.
    form.SetOnline(online);
    // The banner shown at start is the offline one; once the service is
    // known to answer, the service's own banner replaces it.
    if (online)
        LoadTopBanner(form);
}

void TServiceHooks::ShowServicePage(const QUrl &url)
{
    TFormBrowserDialogError dialog;
    dialog.Navigate(url);
    dialog.SetTrigger(1, QStringLiteral("#"));
    dialog.SetClientWidth(380);
    dialog.SetClientHeight(500);
    RunServicePage(dialog);
}

void TServiceHooks::ShowNoConnectPage() { ShowServicePage(localPage(TZephraSettings::NoConnectPage())); }

void TServiceHooks::ShowSignInFailurePage()
{
    ShowServicePage(ServiceSession::ServiceAddress(Settings().SignInFailureUrl(), {Settings().Language()}));
}

void TServiceHooks::LoadTopBanner(TFormStart &form)
{
    m_form = &form;
    if (!form.Online) {
        form.TopBanner()->Navigate(localPage(TZephraSettings::TopBannerOffline()));
        return;
    }
    // The arguments follow the template's placeholders in order: encoded login name, password
    // digest, language, and "t" or "f" for StartRecSongs.
    form.TopBanner()->Navigate(ServiceSession::ServiceAddress(
        Settings().TopBannerUrl(),
        {ServiceSession::EncodeLoginName(Settings().LoginName()), form.PasswordDigest, Settings().Language(),
         QString(Settings().StartRecSongs() ? QStringLiteral("t") : QStringLiteral("f"))}));
}

void TServiceHooks::SendLogin(TFormStart &form, const QString &name, const QString &digest)
{
    // An empty name or digest sends nothing, so LoggedIn keeps its previous value and the loop
    // counts this as a failed attempt.
    if (name.isEmpty() || digest.isEmpty())
        return;
    form.PasswordDigest = digest;
    // The flag is set before the download starts, so WaitForRequest waits even if the channel has
    // not begun yet.
    form.RequestPending = true;
    Download(form, ServiceSession::LoginRequest(Settings().ServiceUrl(), name, digest).toString(QUrl::FullyEncoded));
}

void TServiceHooks::WaitForRequest(TFormStart &form)
{
    // The channel's time limit ends the request at the latest.
    ProcessEventsWhile([&form] { return form.RequestPending; }, RequestLimitMs + 1000);
    form.RequestPending = false;
}

void TServiceHooks::RunLoginLoop(TFormStart &form)
{
    m_form = &form;
    form.PasswordDigest.clear();
    auto dialog = std::make_unique<TFormDialogLogin>();
    // The guard runs on every exit, whether break, normal end or exception: it hides the message,
    // records the outcome in LoginOk, and destroys the dialog.
    const auto cleanUp = qScopeGuard([&] {
        MessageWnd().Hide();
        dialog->LoginOk = form.LoggedIn;
        dialog.reset();
    });
    do {
        // While Attempts is 0, no request is sent, so the first pass goes straight to the dialog
        // unless the form is already logged in.
        if (dialog->Attempts > 0) {
            MessageWnd().Caption = Settings().AppName();
            MessageWnd().Show(&form, Settings().Text(QStringLiteral("MSG_ZephraLogin")));
            SendLogin(form, dialog->UserName(), dialog->PasswordDigest());
            WaitForRequest(form);
            MessageWnd().Hide();
        }
        if (dialog->Attempts > 0 && !form.LoggedIn) {
            // The check is strictly greater than: with MaxTries 3, the message appears only after
            // a fourth failed attempt; earlier failures show the failure page.
            if (dialog->Attempts > dialog->MaxTries) {
                MsgError(Settings().Text(QStringLiteral("MSG_LoginMaxTry")));
                break;
            }
            ShowSignInFailurePage();
        }
        if (form.LoggedIn) {
            LoadTopBanner(form);
            form.ShowSearchAnimation();
            if (Settings().StartMainPage())
                OpenMemberPage(form, TZephraSettings::PageHome());
        } else {
            if (RunLoginDialog(*dialog) != QDialog::Accepted)
                break;
            // The name is saved as soon as the dialog is accepted, before it has been tried, so a
            // failed name is still kept.
            Settings().SetLoginName(dialog->UserName());
        }
    } while (!form.LoggedIn);

    // The flag is cleared here, so the welcome dialog appears at most once per pending welcome,
    // and only if the setting allows it.
    if (form.WelcomePending && Settings().Welcome()) {
        form.WelcomePending = false;
        TFormDialogWelcome welcome(form.PasswordDigest);
        RunWelcome(welcome);
    }
}

void TServiceHooks::OpenMemberPage(TFormStart &form, const QString &page)
{
    if (!form.Online)
        return;
    OpenInBrowser(ServiceSession::ServiceAddress(
        Settings().LoginUrl(),
        {ServiceSession::EncodeLoginName(Settings().LoginName()), form.PasswordDigest, page, Settings().Language()}));
}

void TServiceHooks::OpenFaq(TFormStart &form)
{
    if (form.Online)
        OpenInBrowser(ServiceSession::ServiceAddress(Settings().FaqUrl(), {Settings().Language()}));
}

// ---------------------------------------------------------------------------
// Wish list and radio list

void TServiceHooks::LoadWishList(TFormStart &form)
{
    m_form = &form;
    TBrowserView *browser = form.WishListBrowser();
    if (form.Online)
        browser->Navigate(ServiceSession::ServiceAddress(
            Settings().ServiceUrl() + QStringLiteral("CatcheryWishlistClient.aspx?P1=%d"), {Settings().Language()}));
    else
        browser->Navigate(localPage(TZephraSettings::WishlistOfflinePage()));
    // Blocks until the browser stops loading or 20000 ms pass, so the page source is ready for
    // WishListEmpty when it is loaded in time.
    ProcessEventsWhile([browser] { return browser->IsLoading(); }, WishListLoadLimitMs);
}

void TServiceHooks::RefreshWishList(TFormStart &form)
{
    form.WishListBrowser()->Reload();
    QCoreApplication::processEvents();
    form.ShowSearchAnimation();
}

void TServiceHooks::RequestRadioList(TFormStart &form)
{
    Download(form, Settings().ServiceUrl() + QStringLiteral("radiolist.asx"));
}

bool TServiceHooks::WishListEmpty(const TFormStart &form) const
{
    const QString source = form.WishListBrowser()->PageSource();
    // Besides giving its answer, this const method stores the page's lines in the form's
    // WishListText.
    auto &text = const_cast<TFormStart &>(form).WishListText;
    text = source.split(QLatin1Char('\n'));
    return ServiceExchange::WishListEmpty(source);
}

void TServiceHooks::Download(TFormStart &form, const QString &url)
{
    m_form = &form;
    // m_form is set before the download starts, so the completion handler updates this form.
    m_download->Download(url);
}

void TServiceHooks::AnswerArrived(TFormStart &form, const QByteArray &answer)
{
    const QStringList lines = ServiceExchange::AnswerLines(answer);
    // Every answer's lines are kept, whatever their class.
    form.DownloadBuffer = lines;
    switch (ServiceExchange::Classify(lines)) {
    case ServiceExchange::Answer::RadioList:
        // Nothing is tuned in when there is no frame or no station was loaded; the wish list is
        // refreshed either way.
        if (m_frame && ServiceExchange::LoadStationList(lines, m_frame->Stations()) > 0) {
            m_frame->Stations().Select(0);
            // Tuning in processes events for a while; the request is over.
            form.RequestPending = false;
            m_frame->TuneCurrent();
        }
        RefreshWishList(form);
        break;
    case ServiceExchange::Answer::SignedIn:
        form.UserPanel()->setText(Settings().FormatText(QStringLiteral("TXT_User"), Settings().LoginName(),
                                                        QStringLiteral("Logged in")));
        form.LoggedIn = true;
        RefreshWishList(form);
        form.ShowSearchAnimation();
        break;
    case ServiceExchange::Answer::NotAuthenticated:
        form.UserPanel()->setText(Settings().FormatText(QStringLiteral("TXT_User"), Settings().LoginName(),
                                                        QStringLiteral("Logged out")));
        form.LoggedIn = false;
        form.StopAnimation();
        RefreshWishList(form);
        break;
    // These answers change nothing beyond DownloadBuffer.
    case ServiceExchange::Answer::Empty:
    case ServiceExchange::Answer::Other:
        break;
    }
}

// ---------------------------------------------------------------------------
// Recorder frame

QWidget *TServiceHooks::CreateRecorderFrame(TFormStart &form, QWidget *parent)
{
    m_form = &form;
    // The frame belongs to parent. m_frame is a QPointer, so it becomes null when the frame is
    // destroyed, which is why later calls check it.
    auto *frame = new TPlayerFrame(parent);
    m_frame = frame;
    // The callbacks hold the form by reference, so the form must outlive the frame.
    frame->OnSongRecorded = [&form](const QString &file) { form.SongRecorded(file); };
    frame->OnSongExists = [&form](const QString &file) { form.SongExists(file); };
    frame->OnRecordingStarted = [&form](const QString &file) { form.RecordingStarted(file); };
    frame->OnRecordingDiscarded = [&form](const QString &file) { form.RecordingDiscarded(file); };
    frame->OnQueryCancelRecording = [&form](const QString &file, bool &allow) {
        allow = form.QueryCancelRecording(file);
    };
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
    // From here on, OnComplete returns early and completed answers are dropped.
    m_form = nullptr;
}

bool TServiceHooks::ShowCancelRecordingDialog(TFormStart &form)
{
    TFormDialogCancelRec dialog(&form);
    return RunCancelRecordingDialog(dialog) == QDialog::Accepted;
}

} // namespace wc
