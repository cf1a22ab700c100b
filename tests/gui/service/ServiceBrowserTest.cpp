// The embedded web browsers and the program's own requests share one
// sign-in, with the real web engine.

#include "gui/service/ServiceFlowFixture.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace wc;
using namespace wc::test;

class ServiceBrowser : public ServiceFlow {
protected:
    void SetUp() override
    {
        ServiceFlow::SetUp();
        // The fixture's window was built with plain browsers; this one gets
        // the web engine.
        form.reset();
        SetBrowserFactory([](QWidget *parent) { return CreateWebBrowser(parent); });
        hooks = new TServiceHooks;
        hooks->RunLoginDialog = [this](TFormDialogLogin &dialog) {
            ++loginDialogs;
            dialog.ExecuteLogin();
            return dialog.result();
        };
        hooks->RunServicePage = [this](TFormBrowserDialogError &dialog) {
            servicePages << dialog.Browser()->CurrentUrl().toString();
            return int(QDialog::Accepted);
        };
        form = std::make_unique<TFormStart>(hooks);
    }
};

TEST_F(ServiceBrowser, SignInCookiesReachTheBrowserAndBack)
{
    ASSERT_NE(form->WishListBrowser()->findChild<QWebEngineView *>(), nullptr);
    startAndSignIn();
    // The sign-in answer came through the download channel; the wish list
    // page the web engine shows is the member's, so it sent that cookie.
    ASSERT_TRUE(WaitUntil([this] { return !form->Catcher().WishListEmpty(); }, 30000))
        << form->WishListBrowser()->PageSource().left(400).toStdString();

    // A cookie a page gives the browser is carried by the program's requests.
    TestHttpServer web;
    TestHttpServer::Answer page;
    page.body = "<html><body>cookie</body></html>";
    page.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("FROMBROWSER=42; Path=/"));
    web.Set("/cookie", page);
    std::unique_ptr<TBrowserView> browser(CreateWebBrowser(nullptr));
    browser->Navigate(QUrl(web.Url("/cookie")));
    ASSERT_TRUE(WaitUntil([&] { return web.RequestCount("/cookie") > 0 && !browser->IsLoading(); }, 20000));
    const bool arrived = WaitUntil(
        [] {
            const auto cookies = ServiceCookies().AllCookies();
            return std::any_of(cookies.begin(), cookies.end(),
                [](const QNetworkCookie &c) { return c.name() == "FROMBROWSER" && c.value() == "42"; });
        },
        20000);
    EXPECT_TRUE(arrived) << web.LastRequest().constData();
    browser.reset();

    // The shared sign-in is never written to disk by the browser.
    const QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    EXPECT_TRUE(
        profile->isOffTheRecord() || profile->persistentCookiesPolicy() == QWebEngineProfile::NoPersistentCookies);
    if (!profile->isOffTheRecord()) {
        EXPECT_EQ(QFile::permissions(profile->persistentStoragePath()) & 0x0077, 0)
            << profile->persistentStoragePath().toStdString();
    }
}
