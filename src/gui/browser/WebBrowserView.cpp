#include "gui/browser/BrowserView.h"

#include "config/SystemHelpers.h"
#include "service/ServiceNetwork.h"

#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace wc {

namespace {

QUrl cookieOrigin(const QNetworkCookie &cookie)
{
    QString host = cookie.domain();
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    return origin;
}

// The browsers and the program's own requests share one sign-in: every
// cookie one side gets is handed to the other.
void shareCookiesWithBrowsers()
{
    static bool shared = false;
    if (shared)
        return;
    shared = true;
    // The member's sign-in lives in memory only: no cookie store of the
    // browser is left on disk for others to read, and what the profile keeps
    // there is its owner's alone.
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    if (!profile->isOffTheRecord()) {
        for (const QString &folder : {profile->persistentStoragePath(), profile->cachePath()}) {
            if (!folder.isEmpty() && QDir().mkpath(folder))
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QWebEngineCookieStore *store = QWebEngineProfile::defaultProfile()->cookieStore();
    TSharedCookieJar &jar = ServiceCookies();
    for (const QNetworkCookie &cookie : jar.AllCookies())
        store->setCookie(cookie, cookieOrigin(cookie));
    QObject::connect(&jar, &TSharedCookieJar::CookieAdded, store,
        [store](const QNetworkCookie &cookie) { store->setCookie(cookie, cookieOrigin(cookie)); });
    QObject::connect(&jar, &TSharedCookieJar::CookieRemoved, store,
        [store](const QNetworkCookie &cookie) { store->deleteCookie(cookie, cookieOrigin(cookie)); });
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &jar,
        [&jar](const QNetworkCookie &cookie) { jar.TakeFromBrowser(cookie); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &jar,
        [&jar](const QNetworkCookie &cookie) { jar.DropFromBrowser(cookie); });
    store->loadAllCookies();
}

class FilteredPage final : public QWebEnginePage {
public:
    FilteredPage(TBrowserView *view, QObject *parent)
        : QWebEnginePage(parent)
        , m_view(view)
    {
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            const QUrl url = request.requestedUrl();
            if (m_view && (!m_view->NavigationFilter || m_view->NavigationFilter(url)))
                OpenUrlWithCredentials(url.toString()); // service pages may carry the member's digest
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || !m_view || !m_view->NavigationFilter || m_view->NavigationFilter(url);
    }

private:
    QPointer<TBrowserView> m_view;
};

class WebBrowserView final : public TBrowserView {
public:
    explicit WebBrowserView(QWidget *parent)
        : TBrowserView(parent)
        , m_view(new QWebEngineView(this))
    {
        shareCookiesWithBrowsers();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_view->setPage(new FilteredPage(this, m_view));
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_view->setAcceptDrops(false);
        QWebEngineProfile::defaultProfile()->setHttpUserAgent(UserAgent());
        // The source of the last page stays readable while the next one
        // loads (a reload every cycle must not make the page look empty).
        connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
        connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            m_loading = false;
            emit LoadFinished(ok);
            m_view->page()->toHtml([self = QPointer<WebBrowserView>(this)](const QString &html) {
                if (!self || self->m_loading)
                    return;
                self->m_source = html;
                emit self->SourceReady();
            });
        });
    }

    // A view destroyed in the middle of a load still reports the load's end;
    // it must not reach this half-destroyed object. So the view goes first,
    // without its connections to us.
    ~WebBrowserView() override
    {
        NavigationFilter = nullptr;
        m_view->disconnect(this);
        m_view->page()->disconnect(this);
        delete m_view;
    }

    // Loading counts from the request on, not from the engine's later
    // start signal, so a wait for the page right after it does wait.
    void Navigate(const QUrl &url) override
    {
        m_loading = true;
        m_view->setUrl(url);
    }
    QUrl CurrentUrl() const override { return m_view->url(); }
    void Reload() override
    {
        m_loading = true;
        m_view->reload();
    }
    QString PageSource() const override { return m_source; }
    bool IsLoading() const override { return m_loading; }
    void SetPlainPage() override
    {
        QWebEngineSettings *settings = m_view->page()->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    }

private:
    QWebEngineView *m_view;
    QString m_source;
    bool m_loading = false;
};

} // namespace

TBrowserView *CreateWebBrowser(QWidget *parent) { return new WebBrowserView(parent); }

} // namespace wc
