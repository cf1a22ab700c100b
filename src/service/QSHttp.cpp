#include "service/QSHttp.h"

#include "service/HyperParse.h"

#include "platform/SaveFileCommit.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace wc {

namespace {

// The service answers differently to clients it does not know; this is the
// agent it expects (the plus signs are part of it).
const QString kDefaultUserAgent = QStringLiteral("Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1)");

// How often a blocking fetch looks at its read timeout.
constexpr int kKeepAliveMs = 100;

// Addresses as scripts and settings write them: a bare "host/path" means
// http. (QUrl alone would take "host:port/path" for a scheme.)
QUrl addressToUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!withScheme.match(text).hasMatch())
        text.prepend(QStringLiteral("http://"));
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace

// What one fetch has seen so far.
struct TQSHttp::Transfer {
    QNetworkReply *reply = nullptr;
    QElapsedTimer sinceLastActivity;
    bool connected = false;
    bool receiving = false;
    bool sending = false;
    bool timedOut = false;
};

TQSHttp::TQSHttp(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network ? network : new QNetworkAccessManager(this))
{
    TQSHttp::SetDefaults();
}

TQSHttp::~TQSHttp() = default;

void TQSHttp::SetDefaults() { m_userAgent = kDefaultUserAgent; }

bool TQSHttp::GetUrl(const QString &url)
{
    if (m_reply)
        return false;
    setState(hsIdle);
    HttpList.clear();
    QByteArray body;
    if (!fetch(url, body))
        return false;
    const QString text = DecodePageText(body);
    HttpList = SplitPageLines(text);
    return !text.isEmpty();
}

bool TQSHttp::GetUrlAsList(const QString &url, QStringList &list)
{
    list.clear();
    if (!GetUrl(url))
        return false;
    list = HttpList;
    return true;
}

bool TQSHttp::GetUrlAsStream(const QString &url, QIODevice &stream)
{
    if (m_reply)
        return false;
    setState(hsIdle);
    QByteArray body;
    if (!fetch(url, body) || body.isEmpty())
        return false;
    if (!stream.isOpen() && !stream.open(QIODevice::ReadWrite))
        return false;
    if (!stream.isWritable() || stream.write(body) != body.size())
        return false;
    stream.seek(0); // a sequential device cannot seek; its bytes are there all the same
    return true;
}

bool TQSHttp::GetUrlAsFile(const QString &url, const QString &fileName)
{
    QBuffer memory;
    if (!GetUrlAsStream(url, memory))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(memory.data());
    return CommitWhole(file);
}

void TQSHttp::GetResponseHeaderAsList(QStringList &list) const
{
    list.clear();
    for (const auto &header : m_responseHeaders)
        list.append(QString::fromLatin1(header.first) + QStringLiteral(": ") + QString::fromLatin1(header.second));
}

void TQSHttp::SetProxy(const QString &server, const QString &port, const QString &user, const QString &password)
{
    if (!m_network)
        return;
    if (server.trimmed().isEmpty()) {
        m_network->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    bool isNumber = false;
    const uint number = port.trimmed().toUInt(&isNumber);
    const quint16 portNumber = isNumber && number <= 65535 ? quint16(number) : 0;
    m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, server.trimmed(), portNumber, user, password));
}

void TQSHttp::Abort()
{
    if (m_state != hsIdle && m_reply && !m_reply->isFinished())
        m_reply->abort();
}

// One GET, blocking in a local event loop until the reply is finished. The
// loop serves the whole program meanwhile; the keep-alive tick enforces the
// read timeout. The answer's status and headers are kept for the getters.
bool TQSHttp::fetch(const QString &address, QByteArray &body)
{
    body.clear();
    m_responseCode = 0;
    m_responseText.clear();
    m_responseHeaders.clear();
    const QUrl url = addressToUrl(address);
    if (!url.isValid() || !m_network) {
        m_responseText = m_network ? QStringLiteral("Invalid address") : QStringLiteral("No network access");
        setState(hsIdle);
        return false;
    }

    setState(hsRequestStarted);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    Transfer transfer;
    transfer.sinceLastActivity.start();
    QNetworkReply *const reply = m_network->get(request);
    transfer.reply = reply;
    m_reply = reply; // a guarded pointer: a handler may delete the manager, and its replies with it

    QEventLoop loop;
    QTimer keepAlive;
    keepAlive.setInterval(kKeepAliveMs);
    connect(&keepAlive, &QTimer::timeout, &loop, [this, &transfer] {
        if (m_readTimeoutMs > 0 && m_reply && transfer.sinceLastActivity.elapsed() >= m_readTimeoutMs
            && !m_reply->isFinished()) {
            transfer.timedOut = true;
            m_reply->abort();
        }
    });
    connect(
        reply, &QNetworkReply::socketStartedConnecting, &loop, [&transfer] { transfer.sinceLastActivity.restart(); });
    connect(reply, &QNetworkReply::redirected, &loop, [&transfer] { transfer.sinceLastActivity.restart(); });
    connect(reply, &QNetworkReply::requestSent, &loop, [this, &transfer] { noteConnected(transfer); });
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [this, &transfer] { noteAnswerHead(transfer); });
    connect(reply, &QNetworkReply::downloadProgress, &loop,
        [this, &transfer](qint64 received, qint64) { noteDownload(transfer, received); });
    connect(reply, &QNetworkReply::uploadProgress, &loop,
        [this, &transfer](qint64 sent, qint64 total) { noteUpload(transfer, sent, total); });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    keepAlive.start();
    if (!reply->isFinished())
        loop.exec();
    keepAlive.stop();

    bool ok = false;
    if (!m_reply) {
        m_responseText = QStringLiteral("No network access");
    } else {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            m_responseCode = status.toInt();
            m_responseText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            m_responseHeaders = reply->rawHeaderPairs();
        } else {
            m_responseText = reply->errorString();
        }
        ok = reply->error() == QNetworkReply::NoError && !transfer.timedOut && m_responseCode < 400;
        if (ok)
            body = reply->readAll();
        delete reply;
    }
    m_reply = nullptr;
    noteFinished(transfer); // last: its handlers may already start the next fetch
    return ok;
}

void TQSHttp::noteConnected(Transfer &transfer)
{
    transfer.sinceLastActivity.restart();
    if (transfer.connected)
        return;
    transfer.connected = true;
    setState(hsConnected);
    if (OnConnected)
        OnConnected();
}

// The head of an answer arrived (a failed connection reports changed meta
// data too, without a status: that is no answer).
void TQSHttp::noteAnswerHead(Transfer &transfer)
{
    const QVariant status = transfer.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    noteConnected(transfer);
    if (OnStatus)
        OnStatus(status.toInt(), transfer.reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    beginReceiving(transfer);
}

void TQSHttp::beginReceiving(Transfer &transfer)
{
    if (transfer.receiving)
        return;
    transfer.receiving = true;
    setState(hsReceiving);
    if (OnWorkBegin)
        OnWorkBegin(wmRead, qMax<qint64>(0, transfer.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()));
}

void TQSHttp::noteDownload(Transfer &transfer, qint64 received)
{
    transfer.sinceLastActivity.restart();
    if (!transfer.receiving) {
        if (received <= 0)
            return; // a failing transfer reports its end as progress
        noteConnected(transfer);
        beginReceiving(transfer);
    }
    if (OnWork)
        OnWork(wmRead, received);
}

// Only requests with a body report upload progress; a GET has none.
void TQSHttp::noteUpload(Transfer &transfer, qint64 sent, qint64 total)
{
    transfer.sinceLastActivity.restart();
    if (total <= 0)
        return;
    noteConnected(transfer);
    if (!transfer.sending) {
        transfer.sending = true;
        setState(hsSending);
        if (OnWorkBegin)
            OnWorkBegin(wmWrite, total);
    }
    if (OnWork)
        OnWork(wmWrite, sent);
    if (sent >= total) {
        transfer.sending = false;
        setState(hsConnected);
        if (OnWorkEnd)
            OnWorkEnd(wmWrite);
    }
}

void TQSHttp::noteFinished(Transfer &transfer)
{
    if (transfer.receiving) {
        setState(hsConnected);
        if (OnWorkEnd)
            OnWorkEnd(wmRead);
    }
    setState(hsIdle);
    if (transfer.connected && OnDisconnected)
        OnDisconnected();
}

} // namespace wc
