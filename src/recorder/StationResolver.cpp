#include "recorder/StationResolver.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <initializer_list>

namespace wc {

using namespace Qt::StringLiterals;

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

bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.'; }

bool isOneOf(QStringView name, std::initializer_list<QLatin1StringView> names)
{
    for (const QLatin1StringView candidate : names) {
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The quoted value of `attribute` in every element named one of `names`, in
// document order. One pass over the text, each character looked at once: the
// document comes from a server we do not control, and a pattern that tries
// every element start against the rest of the text held the user-interface
// thread for most of a minute on a crafted one wherever the pattern engine
// runs interpreted (no JIT, or executable memory denied).
// It asks for no well-formed XML, as these lists often are not: a '>' inside
// a quoted value does not end the element, and an element left open runs to
// the end of the text.
QStringList attributeValues(
    const QString &text, std::initializer_list<QLatin1StringView> names, QLatin1StringView attribute)
{
    QStringList values;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while ((i = text.indexOf(u'<', i)) >= 0) {
        const qsizetype nameStart = ++i;
        while (i < size && isNameCharacter(text[i]))
            ++i;
        if (!isOneOf(QStringView(text).mid(nameStart, i - nameStart), names) || i >= size || !text[i].isSpace())
            continue;
        bool found = false;
        while (i < size && text[i] != u'>') {
            if (text[i].isSpace() || text[i] == u'/') {
                ++i;
                continue;
            }
            const qsizetype keyStart = i;
            while (i < size && !text[i].isSpace() && text[i] != u'=' && text[i] != u'>' && text[i] != u'/')
                ++i;
            const QStringView key = QStringView(text).mid(keyStart, i - keyStart);
            while (i < size && text[i].isSpace())
                ++i;
            if (i >= size || text[i] != u'=') {
                if (key.isEmpty()) // a stray '=' or the like: step over it
                    ++i;
                continue;
            }
            ++i;
            while (i < size && text[i].isSpace())
                ++i;
            if (i < size && (text[i] == u'"' || text[i] == u'\'')) {
                const qsizetype close = text.indexOf(text[i], i + 1);
                if (close < 0)
                    return values; // the quote is never closed: nothing more to read
                if (!found && key.compare(attribute, Qt::CaseInsensitive) == 0) {
                    values << text.mid(i + 1, close - i - 1).trimmed();
                    found = true;
                }
                i = close + 1;
            } else {
                // Unquoted: not an address the lists give; skipped.
                while (i < size && !text[i].isSpace() && text[i] != u'>')
                    ++i;
            }
        }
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
        entries = attributeValues(text, {"ref"_L1, "entryref"_L1}, "href"_L1);
    } else if (head.contains(QLatin1String("<smil"))) {
        entries = attributeValues(text, {"audio"_L1, "video"_L1, "ref"_L1, "media"_L1, "source"_L1}, "src"_L1);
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
