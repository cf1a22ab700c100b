#include "recorder/StationResolver.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace wc {

namespace {

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Content types that announce audio itself: nothing to resolve.
bool isAudioStream(const QNetworkReply &reply)
{
    if (reply.hasRawHeader("icy-metaint") || reply.hasRawHeader("icy-name") || reply.hasRawHeader("icy-br"))
        return true;
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    static const QStringList streamTypes = {
        QStringLiteral("audio/mpeg"),
        QStringLiteral("audio/mp3"),
        QStringLiteral("audio/aac"),
        QStringLiteral("audio/aacp"),
        QStringLiteral("audio/ogg"),
        QStringLiteral("application/ogg"),
        QStringLiteral("audio/x-ms-wma"),
        QStringLiteral("audio/flac"),
        QStringLiteral("audio/wav"),
    };
    for (const QString &stream : streamTypes) {
        if (type.startsWith(stream))
            return true;
    }
    return false;
}

QStringList attributeValues(const QString &text, const QString &pattern)
{
    QStringList values;
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    for (auto it = expression.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        values << (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).trimmed();
    }
    return values;
}

QStringList plsEntries(const QStringList &lines)
{
    QMap<int, QString> files;
    static const QRegularExpression fileLine(
        QStringLiteral("^\\s*File(\\d+)\\s*=\\s*(.+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : lines) {
        if (const auto match = fileLine.match(line); match.hasMatch())
            files.insert(match.captured(1).toInt(), match.captured(2).trimmed());
    }
    return files.values();
}

QStringList plainEntries(const QStringList &lines)
{
    QStringList entries;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.contains(QLatin1Char(' ')))
            continue;
        if (line.contains(QLatin1String("://")))
            entries << line;
    }
    return entries;
}

} // namespace

TStationResolver::TStationResolver(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

TStationResolver::~TStationResolver() { Cancel(); }

QString TStationResolver::EngineAddress(const QString &address)
{
    if (address.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive))
        return QStringLiteral("mmsh://") + address.mid(6);
    return address;
}

QStringList TStationResolver::ParsePlaylist(const QByteArray &document, const QUrl &base)
{
    if (document.contains('\0'))
        return {};
    QString text = QString::fromUtf8(document);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QString head = text.left(512).trimmed().toLower();
    QStringList entries;
    if (head.contains(QLatin1String("<asx"))) {
        entries
            = attributeValues(text, QStringLiteral("<(?:ref|entryref)\\s[^>]*href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    } else if (head.contains(QLatin1String("<smil"))) {
        entries = attributeValues(
            text, QStringLiteral("<(?:audio|video|ref|media|source)\\s[^>]*src\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    } else if (head.startsWith(QLatin1Char('<'))) {
        return {}; // a web page, not a playlist
    } else {
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
        entries = head.startsWith(QLatin1String("[playlist]")) ? plsEntries(lines) : plainEntries(lines);
    }
    QStringList absolute;
    for (const QString &entry : std::as_const(entries)) {
        const QUrl url(entry);
        // An entry no address can be made of ("//[x") would be resolved to
        // an empty one; it is no stream entry.
        if (entry.isEmpty() || !url.isValid())
            continue;
        absolute << (url.isRelative() && base.isValid() ? base.resolved(url).toString() : entry);
    }
    return absolute;
}

void TStationResolver::Resolve(const QString &url, Done done)
{
    Cancel();
    m_done = std::move(done);
    const quint64 generation = ++m_generation;
    const QUrl address = QUrl::fromUserInput(url);
    if (!isHttp(address)) {
        // Nothing to fetch: answer from the event loop, as promised.
        QTimer::singleShot(0, this, [this, generation, url] {
            if (generation == m_generation)
                Finish(EngineAddress(url));
        });
        return;
    }
    Fetch(address, 0);
}

void TStationResolver::Cancel()
{
    ++m_generation;
    m_done = nullptr;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void TStationResolver::Fetch(const QUrl &url, int depth)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    const quint64 generation = m_generation;
    const auto playAsItStands = [this, reply, url] {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        Finish(EngineAddress(url.toString()));
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, playAsItStands] {
        if (isAudioStream(*reply))
            playAsItStands();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, playAsItStands] {
        // An endless answer is a stream, not a document.
        if (reply->bytesAvailable() > MaxDocumentBytes)
            playAsItStands();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, depth, generation] {
        reply->deleteLater();
        if (generation != m_generation)
            return;
        // A failed fetch (or a server speaking ICY, which the web stack
        // refuses) is left to the engine, which reports its own errors.
        if (reply->error() != QNetworkReply::NoError) {
            Finish(EngineAddress(url.toString()));
            return;
        }
        const QUrl finalUrl = reply->url();
        const QStringList entries = ParsePlaylist(reply->read(MaxDocumentBytes), finalUrl);
        if (entries.isEmpty()) {
            Finish(EngineAddress(finalUrl.toString()));
            return;
        }
        const QUrl first(entries.first());
        if (isHttp(first) && depth + 1 < MaxDepth)
            Fetch(first, depth + 1);
        else
            Finish(EngineAddress(entries.first()));
    });
}

void TStationResolver::Finish(const QString &address)
{
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(address);
}

} // namespace wc
