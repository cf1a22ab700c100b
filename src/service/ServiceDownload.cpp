/*
 * Runs one non-blocking GET at a time and reports it through callbacks. Download resets the flags,
 * starts the request and arms the overall limit timer. The first of metaDataChanged, readyRead or
 * finished calls HeadersArrived, which may start the pause timer. While paused, DeliverPending
 * holds the data back; when the timer fires, everything buffered is delivered at once. Completed
 * or Cancel then releases the reply exactly once.
 */
#include "service/ServiceDownload.h"

#include "service/ServiceNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace wc {

TServiceDownload::TServiceDownload(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network ? network : &ServiceNetwork())
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    m_limit.setSingleShot(true);
    // Running out of time goes through Cancel, so it reports OnComplete(false) just like a
    // superseded download.
    connect(&m_limit, &QTimer::timeout, this, &TServiceDownload::Cancel);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        m_paused = false;
        // Delivers what piled up during the pause, and completes the download if finished arrived
        // meanwhile.
        DeliverPending();
    });
}

TServiceDownload::~TServiceDownload()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal that abort raises away from this object's
        // handlers; OnComplete is not called.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QUrl TServiceDownload::RequestUrl(const QString &url)
{
    const QString text = url.contains(QLatin1String("://")) ? url : QStringLiteral("http://") + url;
    return QUrl(text, QUrl::TolerantMode);
}

void TServiceDownload::Download(const QString &url)
{
    // The running download completes with false before the new one's OnBegin.
    Cancel();
    QNetworkRequest request(RequestUrl(url));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Content-Type", "text/plain");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("brimwave Client 1.1"));
    request.setTransferTimeout(0);

    m_headersSeen = false;
    m_paused = false;
    m_finished = false;
    if (OnBegin)
        OnBegin();
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    if (TimeLimitMs > 0)
        m_limit.start(TimeLimitMs);
    connect(reply, &QNetworkReply::metaDataChanged, this, &TServiceDownload::HeadersArrived);
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        // HeadersArrived runs once per download, so whichever of these signals comes first starts
        // the pause.
        HeadersArrived();
        DeliverPending();
    });
    connect(reply, &QNetworkReply::finished, this, [this] {
        // Set before delivering, so DeliverPending can complete now, or the pause timer can
        // complete later.
        m_finished = true;
        HeadersArrived();
        DeliverPending();
    });
}

void TServiceDownload::Cancel()
{
    if (!m_reply)
        return;
    m_pause.stop();
    m_limit.stop();
    m_paused = false;
    QNetworkReply *reply = m_reply;
    // Cleared before OnComplete, so Busy() is false there and the callback may start a new
    // Download.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    if (OnComplete)
        OnComplete(false);
}

// The answer is held back for a moment after its headers, as the service
// expects of its clients; the event loop runs meanwhile.
void TServiceDownload::HeadersArrived()
{
    if (m_headersSeen)
        return;
    m_headersSeen = true;
    if (OnHeaders)
        OnHeaders();
    if (HeaderPause > 0) {
        m_paused = true;
        m_pause.start(HeaderPause);
    }
}

void TServiceDownload::DeliverPending()
{
    if (m_paused || !m_reply)
        return;
    if (const QByteArray block = m_reply->readAll(); !block.isEmpty() && OnData)
        OnData(block);
    if (m_finished)
        Completed();
}

void TServiceDownload::Completed()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    m_limit.stop();
    reply->disconnect(this);
    reply->deleteLater();
    // An answer without an HTTP status reads as 0 here, so it counts as ok when the reply reports
    // no error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status < 400;
    if (OnComplete)
        OnComplete(ok);
}

} // namespace wc
