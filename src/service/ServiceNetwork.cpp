/*
 * Provides one program-wide network manager and its cookie jar, created together on first use and
 * parented to the application object. The jar signals each change caused by network answers.
 * Changes copied in from the browsers go through TakeFromBrowser and DropFromBrowser with m_quiet
 * set, so no signal fires for them. The proxy comes from the program's settings when a proxy
 * server is set there, otherwise from the system, with local hosts always reached directly.
 */
#include "service/ServiceNetwork.h"

#include "config/ZephraSettings.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>

namespace wc {

bool TSharedCookieJar::insertCookie(const QNetworkCookie &cookie)
{
    const bool inserted = QNetworkCookieJar::insertCookie(cookie);
    // Only a successful change that did not come from the browser is signalled.
    if (inserted && !m_quiet)
        emit CookieAdded(cookie);
    return inserted;
}

bool TSharedCookieJar::updateCookie(const QNetworkCookie &cookie)
{
    const bool updated = QNetworkCookieJar::updateCookie(cookie);
    if (updated && !m_quiet)
        emit CookieAdded(cookie);
    return updated;
}

bool TSharedCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted && !m_quiet)
        emit CookieRemoved(cookie);
    return deleted;
}

// The base class stores the cookies of an answer without passing through
// insertCookie for every one, so the changes are told here.
bool TSharedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    bool any = false;
    for (QNetworkCookie cookie : cookies) {
        // A cookie without a domain or path gets the answer's host and "/" before validation.
        if (cookie.domain().isEmpty())
            cookie.setDomain(url.host());
        if (cookie.path().isEmpty())
            cookie.setPath(QStringLiteral("/"));
        if (!validateCookie(cookie, url))
            continue;
        // True as soon as one cookie validates, even when the delete or update below changes
        // nothing.
        any = true;
        // An expired persistent cookie removes the stored one. Otherwise an existing cookie is
        // updated, or a new one inserted, and both paths signal CookieAdded.
        if (!cookie.isSessionCookie() && cookie.expirationDate() < QDateTime::currentDateTimeUtc())
            deleteCookie(cookie);
        else if (!updateCookie(cookie))
            insertCookie(cookie);
    }
    return any;
}

void TSharedCookieJar::TakeFromBrowser(const QNetworkCookie &cookie)
{
    // The flag silences the overrides for the whole call, so a cookie from the browser is not
    // signalled back to it.
    m_quiet = true;
    if (!QNetworkCookieJar::updateCookie(cookie))
        QNetworkCookieJar::insertCookie(cookie);
    m_quiet = false;
}

void TSharedCookieJar::DropFromBrowser(const QNetworkCookie &cookie)
{
    m_quiet = true;
    QNetworkCookieJar::deleteCookie(cookie);
    m_quiet = false;
}

namespace {

// Without a proxy of the program's own settings, requests take the
// machine's proxy (the environment's http_proxy and friends).
class SystemProxies final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        // The name "localhost" is checked as text because it is not an address QHostAddress can
        // parse.
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

QPointer<QNetworkAccessManager> g_network;
QPointer<TSharedCookieJar> g_cookies;

void ensureNetwork()
{
    // The QPointer goes null if the manager is destroyed, so the next call builds a fresh manager
    // and jar.
    if (g_network)
        return;
    g_network = new QNetworkAccessManager(QCoreApplication::instance());
    g_cookies = new TSharedCookieJar;
    g_network->setCookieJar(g_cookies); // the manager owns the jar
    // Called only after g_network is set, because ApplyServiceProxy does nothing without it.
    ApplyServiceProxy();
}

} // namespace

QNetworkAccessManager &ServiceNetwork()
{
    ensureNetwork();
    return *g_network;
}

void ApplyServiceProxy()
{
    // Before the first ServiceNetwork or ServiceCookies call this does nothing; ensureNetwork
    // applies the proxy then.
    if (!g_network)
        return;
    if (HasSettings() && !Settings().ProxyServer().isEmpty())
        g_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, Settings().ProxyServer(),
            quint16(Settings().ProxyPort()), Settings().ProxyUser(), Settings().ProxyPassword()));
    else
        g_network->setProxyFactory(new SystemProxies);
}

TSharedCookieJar &ServiceCookies()
{
    ensureNetwork();
    return *g_cookies;
}

} // namespace wc
