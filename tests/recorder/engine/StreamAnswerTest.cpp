/*
 * Checks how StreamAnswer handles a stream server's answer, in the order a caller uses it.
 * JudgeHead rules on the response head as it grows: incomplete, accepted with the body offset,
 * redirected with a resolved location, or refused with an error and a detail. InfoOf turns a
 * parsed ResponseHead into HttpStreamInfo. A StreamAnswer built from that info takes body bytes
 * through Wanted and Feed and hands audio and metadata blocks to two callbacks.
 */
#include "recorder/engine/StreamAnswer.h"

#include <gtest/gtest.h>

using namespace wc::engine;

namespace {

using Kind = StreamAnswer::Verdict::Kind;

// Base against which a relative Location is resolved; InfoOf also copies it into the info's url.
const QUrl kUrl("http://radio.example:8000/live");

} // namespace

// The head is judged as it grows: a verdict as soon as one is possible.
TEST(StreamAnswer, JudgesTheHeadAsItArrives)
{
    // One row per head; bodyStart is checked only for accepted heads. In the ICY row, an 11-byte
    // status line, a 19-byte header line and one blank line give 31, so a bare line feed ends a
    // line as well as CRLF does.
    const struct {
        QByteArray received;
        Kind kind;
        EngineError error;
        int bodyStart;
    } cases[] = {
        {"", Kind::Incomplete, EngineError::Ok, 0},
        {"HT", Kind::Incomplete, EngineError::Ok, 0},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n", Kind::Incomplete, EngineError::Ok, 0},
        {"HTTP/1.0 200 OK\r\n\r\nabc", Kind::Accepted, EngineError::Ok, 19},
        {"ICY 200 OK\nicy-metaint: 16000\n\n", Kind::Accepted, EngineError::Ok, 31},
        {"<html>", Kind::Refused, EngineError::Format, 0},
        {"ICY2", Kind::Refused, EngineError::Format, 0},
        {"HTTP/1.1 four hundred\r\n\r\n", Kind::Refused, EngineError::Format, 0},
        {"HTTP/1.1 404 Not Found\r\n\r\n", Kind::Refused, EngineError::NotFound, 0},
        {"HTTP/1.1 503 Busy\r\n\r\n", Kind::Refused, EngineError::Network, 0},
        {"HTTP/1.1 302 Found\r\n\r\n", Kind::Refused, EngineError::Network, 0}, // nowhere to go
        {"HTTP/1.1 302 Found\r\nLocation: /other\r\n\r\n", Kind::Redirected, EngineError::Ok, 0},
        {"HTTP/1.0 200 OK\r\nX: " + QByteArray(StreamAnswer::MaxHeadBytes, 'a'), Kind::Refused, EngineError::Format, 0},
    };
    for (const auto &c : cases) {
        const StreamAnswer::Verdict verdict = StreamAnswer::JudgeHead(c.received, kUrl);
        // Only the first 40 bytes label a failure, because the last row carries more than
        // MaxHeadBytes of filler.
        const std::string what = c.received.left(40).toStdString();
        EXPECT_EQ(verdict.kind, c.kind) << what;
        EXPECT_EQ(verdict.error, c.error) << what;
        // A refusal always carries a detail text, and every other verdict carries none.
        EXPECT_EQ(verdict.detail.isEmpty(), c.kind != Kind::Refused) << what;
        if (c.kind == Kind::Accepted) {
            EXPECT_EQ(verdict.bodyStart, c.bodyStart) << what;
        }
    }
    // The relative Location is resolved against kUrl, keeping its scheme, host and port;
    // Followable accepts the http result and turns down ftp.
    const auto redirect = StreamAnswer::JudgeHead("HTTP/1.1 302 Found\r\nLocation: /other\r\n\r\n", kUrl);
    EXPECT_EQ(redirect.location, QUrl("http://radio.example:8000/other"));
    EXPECT_TRUE(StreamAnswer::Followable(redirect.location));
    EXPECT_FALSE(StreamAnswer::Followable(QUrl("ftp://radio.example/live")));
}

TEST(StreamAnswer, TellsWhatKindOfStreamTheHeadAnnounces)
{
    // A chunked transfer makes a Content-Length of 12 count as unknown (-1), and so does a
    // negative length. An ICY status line or an icy-metaint header marks the stream live. icy-br
    // "128, 128" yields 128, while 128000 yields 0.
    const struct {
        QByteArray head;
        qint64 contentLength;
        bool chunked;
        qint64 metaInt;
        bool live;
        int icyBitRate;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", 12, false, 0, false, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 12\r\n\r\n", -1, true, 0, false, 0},
        {"ICY 200 OK\r\nicy-br: 128, 128\r\n\r\n", -1, false, 0, true, 128},
        {"HTTP/1.0 200 OK\r\nicy-metaint: 8192\r\nicy-br: 128000\r\n\r\n", -1, false, 8192, true, 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: -3\r\n\r\n", -1, false, 0, false, 0},
    };
    for (const auto &c : cases) {
        ResponseHead head;
        ASSERT_TRUE(ResponseHead::Parse(c.head, head)) << c.head.constData();
        const HttpStreamInfo info = StreamAnswer::InfoOf(head, kUrl);
        EXPECT_EQ(info.url, kUrl);
        EXPECT_EQ(info.contentLength, c.contentLength) << c.head.constData();
        EXPECT_EQ(info.chunked, c.chunked) << c.head.constData();
        EXPECT_EQ(info.metaInt, c.metaInt) << c.head.constData();
        EXPECT_EQ(info.live, c.live) << c.head.constData();
        EXPECT_EQ(info.icyBitRate, c.icyBitRate) << c.head.constData();
    }
}

// The body, fed in pieces of any size: a length ends it, chunked framing is
// taken off and checked, metadata is taken out.
TEST(StreamAnswer, TakesTheBodyInPieces)
{
    // Offers at most two bytes per step, fewer when Wanted asks for less, and stops once Wanted
    // returns zero or Feed fails. With a length of 5 the steps take ab, cd and e; then Wanted
    // gives 0, so fgh is never fed.
    const auto feed = [](StreamAnswer &body, const QByteArray &bytes, QByteArray &audio, QList<QByteArray> &blocks) {
        bool ok = true;
        for (qsizetype at = 0; at < bytes.size() && ok; at += 2) {
            const qint64 want = body.Wanted(2);
            if (want <= 0)
                break;
            ok = body.Feed(
                bytes.constData() + at, qMin<qint64>(want, bytes.size() - at),
                [&](const char *data, qint64 size) { audio.append(data, size); },
                [&](const QByteArray &block) { blocks.append(block); });
        }
        return ok;
    };

    HttpStreamInfo sized;
    sized.contentLength = 5;
    StreamAnswer withLength(sized);
    QByteArray audio;
    QList<QByteArray> blocks;
    EXPECT_TRUE(feed(withLength, "abcdefgh", audio, blocks));
    EXPECT_EQ(audio, "abcde") << "what follows the length is no part of the stream";
    EXPECT_TRUE(withLength.Complete());
    EXPECT_FALSE(withLength.EndsWhenClosed());

    HttpStreamInfo chunkedWithMetadata;
    chunkedWithMetadata.chunked = true;
    chunkedWithMetadata.metaInt = 2;
    StreamAnswer chunked(chunkedWithMetadata);
    audio.clear();
    // The chunk holds 0x15 = 21 bytes: ab, a length byte of 1 announcing 16 bytes of metadata, the
    // 16-byte title, then cd. The zero-size chunk after it completes the body.
    EXPECT_TRUE(feed(chunked, "15\r\nab\x01StreamTitle='x';cd\r\n0\r\n\r\n", audio, blocks));
    EXPECT_EQ(audio, "abcd");
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.first(), "StreamTitle='x';");
    EXPECT_TRUE(chunked.Complete());

    HttpStreamInfo framing;
    framing.chunked = true;
    StreamAnswer broken(framing);
    audio.clear();
    // zz is not a hexadecimal chunk size, so Feed fails at once.
    EXPECT_FALSE(feed(broken, "zz\r\nabc", audio, blocks));
    EXPECT_FALSE(broken.Complete());

    HttpStreamInfo plain;
    // No length, no chunking and not live: only this case lets the server's closing end the body
    // normally.
    EXPECT_TRUE(StreamAnswer(plain).EndsWhenClosed()) << "a file without a length ends when the server closes";
    HttpStreamInfo radio;
    radio.live = true;
    EXPECT_FALSE(StreamAnswer(radio).EndsWhenClosed());
}
