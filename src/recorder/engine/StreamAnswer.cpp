/*
 * Interprets an HTTP or ICY server answer for the stream reader without touching a socket.
 * JudgeHead sorts the bytes received so far into incomplete, accepted, redirected or refused.
 * InfoOf turns an accepted head into length, framing, ICY interval and bit rate. An instance built
 * from that info then takes body pieces through Feed, which undoes chunked framing before the ICY
 * splitter separates audio from metadata. Wanted, Complete and EndsWhenClosed all work from the
 * count of raw bytes received.
 */
#include "recorder/engine/StreamAnswer.h"

#include <algorithm>

namespace wc::engine {

namespace {

// More than any audio stream needs (24-bit 7.1 at 96 kHz is 18,432 kbit/s).
// The station's figure sizes the buffers, so a larger one (a server giving
// bit/s, or garbage) counts as unknown rather than as terabytes to allocate.
constexpr int kMaxIcyBitRate = 20000;

StreamAnswer::Verdict Refused(EngineError error, const QString &detail)
{
    StreamAnswer::Verdict verdict;
    verdict.kind = StreamAnswer::Verdict::Kind::Refused;
    verdict.error = error;
    verdict.detail = detail;
    return verdict;
}

} // namespace

StreamAnswer::Verdict StreamAnswer::JudgeHead(const QByteArray &received, const QUrl &url)
{
    // Say "not a stream" at once instead of waiting for a head that never
    // ends.
    const QByteArray start = received.left(5);
    // A partial prefix passes while fewer bytes have arrived: "HTT" waits, while "<htm" is refused
    // at once. An empty buffer passes and waits for more.
    if (!QByteArray("HTTP/").startsWith(start) && !QByteArray("ICY ").startsWith(start.left(4)))
        return Refused(EngineError::Format, QStringLiteral("the server does not answer in HTTP"));
    const int end = ResponseHead::FindEnd(received);
    if (end < 0) {
        // Without an end, reading continues; more than MaxHeadBytes without one is refused, which
        // is why one byte past the limit is ever worth reading.
        if (received.size() > MaxHeadBytes)
            return Refused(EngineError::Format, QStringLiteral("the server's answer has no end"));
        return {};
    }
    Verdict verdict;
    if (!ResponseHead::Parse(received.left(end), verdict.head))
        return Refused(EngineError::Format, QStringLiteral("the server does not answer in HTTP"));
    const ResponseHead &head = verdict.head;
    const QString status = QStringLiteral("%1 %2").arg(head.status).arg(QString::fromLatin1(head.reason));
    // A 3xx without Location falls through to the non-2xx check below and is refused as a network
    // error.
    if (head.status >= 300 && head.status < 400 && head.hasField("Location")) {
        verdict.kind = Verdict::Kind::Redirected;
        verdict.location = url.resolved(QUrl::fromEncoded(head.field("Location")));
        return verdict;
    }
    // 4xx answers count as not found; 1xx, other 3xx and 5xx count as network errors.
    if (head.status >= 400 && head.status < 500)
        return Refused(EngineError::NotFound, status);
    if (head.status < 200 || head.status >= 300)
        return Refused(EngineError::Network, status);
    verdict.kind = Verdict::Kind::Accepted;
    verdict.bodyStart = end;
    return verdict;
}

bool StreamAnswer::Followable(const QUrl &location)
{
    const QString scheme = location.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

HttpStreamInfo StreamAnswer::InfoOf(const ResponseHead &head, const QUrl &url)
{
    HttpStreamInfo info;
    info.url = url;
    info.head = head;
    bool ok = false;
    const qint64 length = head.field("Content-Length").toLongLong(&ok);
    info.chunked = head.field("Transfer-Encoding").toLower().contains("chunked");
    // Chunked framing overrides Content-Length. A missing, unparsable or negative length gives -1.
    info.contentLength = ok && length >= 0 && !info.chunked ? length : -1;
    // A non-numeric icy-metaint parses as 0, and a negative one is raised to 0.
    info.metaInt = qMax(0LL, head.field("icy-metaint").toLongLong());
    // Only the first comma-separated value counts: "128,128" gives 128. Zero, garbage or values
    // above kMaxIcyBitRate count as unknown.
    const int icyBitRate = head.field("icy-br").split(',').first().trimmed().toInt();
    info.icyBitRate = icyBitRate > 0 && icyBitRate <= kMaxIcyBitRate ? icyBitRate : 0;
    // Needs no length, no chunking, and some ICY sign: an ICY status line, a metadata interval or
    // ICY header lines.
    info.live = info.contentLength < 0 && !info.chunked
        && (head.isIcyStatus() || info.metaInt > 0 || !head.icyLines.isEmpty());
    return info;
}

StreamAnswer::StreamAnswer(const HttpStreamInfo &info)
    : m_contentLength(info.contentLength)
    , m_chunked(info.chunked)
    , m_live(info.live)
    , m_splitter(info.metaInt)
{
}

qint64 StreamAnswer::Wanted(qint64 room) const
{
    // For example, length 1000 with 900 received and room 4096 gives 100; without a length, all of
    // room.
    return m_contentLength >= 0 ? std::min(room, m_contentLength - m_received) : room;
}

bool StreamAnswer::Feed(const char *data, qint64 size, const IcyMetadataSplitter::AudioSink &audio,
    const IcyMetadataSplitter::MetadataSink &metadata)
{
    // Counted before unchunking, so the byte limits apply to the raw bytes, framing and metadata
    // included.
    m_received += size;
    if (m_chunked) {
        // The scratch buffer is cleared so only this piece's payload reaches the splitter.
        m_unchunked.clear();
        if (!m_decoder.Feed(data, size, m_unchunked))
            return false;
        data = m_unchunked.constData();
        size = m_unchunked.size();
    }
    m_splitter.Feed(data, size, audio, metadata);
    return true;
}

bool StreamAnswer::Complete() const
{
    return (m_contentLength >= 0 && m_received >= m_contentLength) || m_decoder.Finished();
}

// Only a plain body with no length and no ICY signs ends on close. A live stream closing is a
// loss, and a chunked body must end with its last chunk.
bool StreamAnswer::EndsWhenClosed() const { return !m_live && m_contentLength < 0 && !m_chunked; }

} // namespace wc::engine
