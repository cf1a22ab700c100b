/*
 * Tests the parts of the stream protocol one at a time. ResponseHead finds and parses a response
 * head, ChunkedDecoder undoes chunked transfer encoding, IcyMetadataSplitter separates in-band
 * metadata blocks from audio at a fixed interval, and DecodeStationText chooses between UTF-8 and
 * Windows-1252. The incremental decoders are fed the same bytes in pieces of many sizes, so their
 * results must not depend on where a network read splits the stream.
 */
#include "recorder/engine/IcyProtocol.h"

#include <gtest/gtest.h>

#include <random>

using namespace wc::engine;

TEST(ResponseHead, ParsesStatusLinesAndKeepsIcyLinesInOrder)
{
    struct Case {
        QByteArray head;
        bool valid;
        QByteArray protocol;
        int status;
        QStringList icyLines;
    };
    // ICY and HTTP/1.x status lines are accepted, and so are bare LF line ends. Only lines
    // starting with icy-, in any case, are kept as written, in order; other fields such as
    // Content-Type are not. SSH, HTTP/2 and a non-numeric status are refused. A Latin-1 é and a
    // UTF-8 é both give é.
    const Case cases[] = {
        {"ICY 200 OK\r\nicy-name:Radio "
         "A\r\nicy-genre:Jazz\r\nicy-url:http://a.example\r\nicy-br:128\r\nicy-metaint:8192\r\n\r\n",
            true, "ICY", 200,
            {"icy-name:Radio A", "icy-genre:Jazz", "icy-url:http://a.example", "icy-br:128", "icy-metaint:8192"}},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nIcy-Name: Mixed Case\r\nicy-pub: 1\r\n\r\n", true, "HTTP/1.0",
            200, {"Icy-Name: Mixed Case", "icy-pub: 1"}},
        {"HTTP/1.1 404 Not Found\nServer: x\n\n", true, "HTTP/1.1", 404, {}},
        {"ICY 401 Service Unavailable\r\n\r\n", true, "ICY", 401, {}},
        {"HTTP/1.0 200 OK\r\nicy-name:Caf\xe9\r\n\r\n", true, "HTTP/1.0", 200, {QStringLiteral("icy-name:Caf\u00e9")}},
        {"HTTP/1.0 200 OK\r\nicy-name:Caf\xc3\xa9\r\n\r\n", true, "HTTP/1.0", 200,
            {QStringLiteral("icy-name:Caf\u00e9")}},
        {"SSH-2.0-OpenSSH\r\n\r\n", false, {}, 0, {}},
        {"HTTP/2 200\r\n\r\n", false, {}, 0, {}},
        {"HTTP/1.0 abc OK\r\n\r\n", false, {}, 0, {}},
    };
    for (const Case &c : cases) {
        ResponseHead head;
        const int end = ResponseHead::FindEnd(c.head);
        // FindEnd returns the offset just past the blank line, so a head that ends at its blank
        // line gives its own size, whether it parses or not.
        ASSERT_EQ(end, c.head.size()) << c.head.constData();
        EXPECT_EQ(ResponseHead::Parse(c.head, head), c.valid) << c.head.constData();
        if (!c.valid)
            continue;
        EXPECT_EQ(head.protocol, c.protocol);
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.icyLines, c.icyLines);
    }
}

TEST(ResponseHead, FieldsAreFoundInAnyCaseAndTheEndOnlyWhenComplete)
{
    const QByteArray text = "HTTP/1.0 302 Found\r\nlocation: /next\r\nCONTENT-LENGTH: 12\r\n\r\nbody";
    // The first 20 bytes hold no blank line yet, so no end is found.
    EXPECT_EQ(ResponseHead::FindEnd(text.left(20)), -1);
    EXPECT_EQ(ResponseHead::FindEnd(text), text.size() - 4);
    ResponseHead head;
    ASSERT_TRUE(ResponseHead::Parse(text.left(text.size() - 4), head));
    // Lookup ignores case ("Location" finds "location") and returns the value without the space
    // after the colon.
    EXPECT_EQ(head.field("Location"), QByteArray("/next"));
    EXPECT_EQ(head.field("Content-Length"), QByteArray("12"));
    EXPECT_FALSE(head.hasField("icy-metaint"));
}

TEST(ChunkedDecoder, ReassemblesThePayloadWhateverThePieces)
{
    // 0x1a is 26, the length of ", this is the second chunk". The size extension ";ext=1" and the
    // trailer line must be passed over.
    const QByteArray wire = "5\r\nHello\r\n1a;ext=1\r\n, this is the second chunk\r\n0\r\nTrailer: x\r\n\r\n";
    const QByteArray payload = "Hello, this is the second chunk";
    // Seed 7 makes the piece sizes the same on every run. Pieces of 1 to 9 bytes split size lines,
    // CRLFs and the trailer at varied places.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        ChunkedDecoder decoder;
        QByteArray out;
        qsizetype at = 0;
        while (at < wire.size()) {
            const qsizetype piece = std::min<qsizetype>(wire.size() - at, 1 + qsizetype(random() % 9));
            ASSERT_TRUE(decoder.Feed(wire.constData() + at, piece, out));
            at += piece;
        }
        EXPECT_EQ(out, payload);
        EXPECT_TRUE(decoder.Finished());
    }
    ChunkedDecoder broken;
    QByteArray out;
    // "zz" is no hexadecimal size, so Feed reports failure.
    EXPECT_FALSE(broken.Feed("zz\r\n", 4, out));
}

TEST(IcyMetadataSplitter, SeparatesAudioAndBlocksWhateverThePieces)
{
    // Three intervals of 10 audio bytes: a title, an empty block, a padded title.
    const QByteArray audio = "0123456789abcdefghijABCDEFGHIJ";
    QByteArray title1 = "StreamTitle='A - B';";
    // A length byte of 2 announces 2 × 16 = 32 bytes, so each title is padded with NULs to 32; the
    // splitter hands blocks back without the padding.
    title1 += QByteArray(32 - title1.size(), '\0');
    QByteArray title2 = "StreamTitle='C';StreamUrl='';";
    title2 += QByteArray(32 - title2.size(), '\0');
    QByteArray wire;
    wire += audio.mid(0, 10) + char(2) + title1;
    // A length byte of 0 carries no block, which is why only two blocks are expected.
    wire += audio.mid(10, 10) + char(0);
    // "tail" begins the fourth interval and must come out as audio.
    wire += audio.mid(20, 10) + char(2) + title2 + "tail";
    // Every piece size from 1 byte to the whole wire, so a split falls inside audio, on a length
    // byte and inside a block.
    for (qsizetype piece = 1; piece <= wire.size(); ++piece) {
        IcyMetadataSplitter splitter(10);
        QByteArray gotAudio;
        QList<QByteArray> blocks;
        for (qsizetype at = 0; at < wire.size(); at += piece) {
            const QByteArray part = wire.mid(at, piece);
            splitter.Feed(
                part.constData(), part.size(), [&](const char *data, qint64 size) { gotAudio.append(data, size); },
                [&](const QByteArray &block) { blocks.append(block); });
        }
        EXPECT_EQ(gotAudio, audio + "tail") << piece;
        ASSERT_EQ(blocks.size(), 2) << piece;
        EXPECT_EQ(blocks[0], QByteArray("StreamTitle='A - B';"));
        EXPECT_EQ(blocks[1], QByteArray("StreamTitle='C';StreamUrl='';"));
    }
}

TEST(IcyMetadataSplitter, WithoutIntervalEverythingIsAudio)
{
    // Interval 0 means the stream has no metadata, so the 0x02 byte stays audio; the metadata
    // callback fails the test if it is ever called.
    IcyMetadataSplitter splitter(0);
    QByteArray got;
    splitter.Feed(
        "abc\x02xyz", 7, [&](const char *data, qint64 size) { got.append(data, size); },
        [](const QByteArray &) { FAIL(); });
    EXPECT_EQ(got, QByteArray("abc\x02xyz"));
}

TEST(StationText, Utf8WhenValidElseWindows1252)
{
    // Valid UTF-8 is decoded as UTF-8. Any invalid sequence, including one cut off at the end,
    // makes the whole string Windows-1252, where 0x80 is the euro sign and 0x82 is U+201A.
    const QPair<QByteArray, QString> cases[] = {
        {"Caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("Caf\u00e9 \u20ac")},
        {"Caf\xe9 \x80", QStringLiteral("Caf\u00e9 \u20ac")}, {"plain", QStringLiteral("plain")},
        // Windows-1252 letters that look like the start of a UTF-8 sequence
        // cut off at the end keep their last letter.
        {"Caf\xe9", QStringLiteral("Caf\u00e9")}, {"Stra\xdf", QStringLiteral("Stra\u00df")},
        {"\xc3\xa9t\xe9", QStringLiteral("\u00c3\u00a9t\u00e9")}, // a whole pair first, then a cut one
        {"x\xe2\x82", QStringLiteral("x\u00e2\u201a")},           // two of three bytes
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(DecodeStationText(bytes), text) << bytes.toHex(' ').constData();
}
