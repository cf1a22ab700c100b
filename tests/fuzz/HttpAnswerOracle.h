// What a stream server's answer holds, worked out from the parsing pieces
// (response head, chunked framing, ICY metadata) with the answer taken in
// one piece: what both HTTP fuzz targets hold the stream reader to, however
// the answer reaches it. Also checks the pieces on their own: fed in pieces
// they give what they give fed whole.
#pragma once

#include "recorder/engine/IcyProtocol.h"
#include "recorder/engine/StreamAnswer.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <cstdlib>

namespace http_answer {

using namespace wc::engine;

struct Expected {
    bool redirected = false;
    bool elsewhere = false; // a redirect that would leave this machine
    QUrl location;          // where a redirect leads
    bool accepted = false;
    qint64 metaInt = 0;
    qint64 contentLength = -1;
    bool chunked = false;
    // Broken chunked framing ends the stream inside the piece it is found
    // in; what came before it depends on how the network cut the answer.
    bool exact = true;
    // The body came whole: its length reached, or the last chunk.
    bool complete = false;
    QByteArray audio;
    QStringList metadata;
};

inline Expected Expect(const QByteArray &answer, const QUrl &url)
{
    Expected expected;
    const int end = ResponseHead::FindEnd(answer);
    ResponseHead head;
    if (end < 0 || end > StreamAnswer::MaxHeadBytes + 1 || !ResponseHead::Parse(answer.left(end), head))
        return expected;
    if (head.status >= 300 && head.status < 400 && head.hasField("Location")) {
        expected.redirected = true;
        expected.location = url.resolved(QUrl::fromEncoded(head.field("Location")));
        const QString scheme = expected.location.scheme().toLower();
        expected.elsewhere = (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && (expected.location.host() != url.host()
                || expected.location.port(scheme == QLatin1String("https") ? 443 : 80) != url.port());
        return expected;
    }
    if (head.status < 200 || head.status >= 300)
        return expected;
    expected.accepted = true;
    bool ok = false;
    const qint64 length = head.field("Content-Length").toLongLong(&ok);
    expected.chunked = head.field("Transfer-Encoding").toLower().contains("chunked");
    expected.contentLength = ok && length >= 0 && !expected.chunked ? length : -1;
    expected.metaInt = qMax(0LL, head.field("icy-metaint").toLongLong());

    QByteArray body = answer.mid(end);
    expected.complete = expected.contentLength >= 0 && body.size() >= expected.contentLength;
    if (expected.contentLength >= 0 && body.size() > expected.contentLength)
        body.truncate(qsizetype(expected.contentLength));
    if (expected.chunked) {
        QByteArray unchunked;
        ChunkedDecoder decoder;
        expected.exact = decoder.Feed(body.constData(), body.size(), unchunked);
        expected.complete = decoder.Finished();
        body = unchunked;
    }
    IcyMetadataSplitter splitter(expected.metaInt);
    splitter.Feed(
        body.constData(), body.size(), [&](const char *data, qint64 size) { expected.audio.append(data, size); },
        [&](const QByteArray &block) { expected.metadata.append(DecodeStationText(block)); });
    return expected;
}

inline void CheckPieces(const QByteArray &answer)
{
    const int end = ResponseHead::FindEnd(answer);
    if (end >= 0) {
        if (end > answer.size() || ResponseHead::FindEnd(answer.left(end)) != end)
            std::abort();
        ResponseHead head;
        if (ResponseHead::Parse(answer.left(end), head)) {
            if (head.status < 100 || head.status > 999 || (head.isIcyStatus() != (head.protocol == "ICY")))
                std::abort();
            for (const auto &[name, value] : head.fields) {
                if (!head.hasField(name) || value != value.trimmed())
                    std::abort();
            }
        }
    }

    // Chunked framing, fed whole and in pieces of a few bytes.
    const QByteArray body = answer.mid(qMax(end, 0));
    QByteArray whole;
    ChunkedDecoder once;
    const bool wholeOk = once.Feed(body.constData(), body.size(), whole);
    QByteArray pieces;
    ChunkedDecoder often;
    bool piecesOk = true;
    for (qsizetype at = 0; at < body.size() && piecesOk; at += 3)
        piecesOk = often.Feed(body.constData() + at, qMin<qsizetype>(3, body.size() - at), pieces);
    if (wholeOk != piecesOk || whole != pieces || (wholeOk && once.Finished() != often.Finished()))
        std::abort();
}

inline bool StartsWith(const QStringList &list, const QStringList &start)
{
    return start.size() <= list.size() && list.mid(0, start.size()) == start;
}

// What the reader handed on must be what the answer holds: all of it, or
// when the framing broke, a beginning of it.
inline void CheckDelivered(const Expected &expected, const QByteArray &audio, const QStringList &metadata)
{
    if (expected.exact ? (audio != expected.audio || metadata != expected.metadata)
                       : (!expected.audio.startsWith(audio) || !StartsWith(expected.metadata, metadata)))
        std::abort();
}

} // namespace http_answer
