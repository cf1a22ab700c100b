#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>

class QNetworkAccessManager;

namespace wc {

// The cookie jar of the program's own web requests. It tells every change,
// so the embedded browsers' cookie store can be kept in step with it (and
// takes the browsers' cookies without echoing them back): a sign-in made by
// one is known to the other.
class TSharedCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override;

    // A cookie the browser received or dropped: stored without a signal.
    void TakeFromBrowser(const QNetworkCookie &cookie);
    void DropFromBrowser(const QNetworkCookie &cookie);
    QList<QNetworkCookie> AllCookies() const { return allCookies(); }

signals:
    void CookieAdded(const QNetworkCookie &cookie);
    void CookieRemoved(const QNetworkCookie &cookie);

private:
    bool m_quiet = false;
};

// The network access of the service requests (download channel, connection
// probe, page fetches), shared so that they all carry the same cookies.
// Created on first use, on the user-interface thread; lives as long as the
// application object.
QNetworkAccessManager &ServiceNetwork();
TSharedCookieJar &ServiceCookies();
// Sets the proxy of the service requests from the settings (their proxy
// server when one is set, else the machine's); done at creation, again
// after the settings changed.
void ApplyServiceProxy();

} // namespace wc
