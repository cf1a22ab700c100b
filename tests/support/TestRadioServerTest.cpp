/*
 * Checks the loopback radio test server end to end with a blocking TCP client on the main thread,
 * which works because the server answers from its own thread. Each test starts a server, gives it
 * content, fetches a route with Fetch or a raw socket and compares the raw response with what it
 * set. Demux splits an ICY body back into audio and metadata blocks, so the title placement and
 * the server's own byte accounting (SentPerTitle, SentTitles, SentAudioBytes) can be checked
 * against the same numbers. Pattern supplies repeatable audio whose bytes differ by seed.
 */
#include "support/TestRadioServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace wc::test;
using Song = TestRadioServer::Song;
using Pacing = TestRadioServer::Pacing;

namespace {

// What Fetch saw. The head and body are split at the first blank line. closedByServer is set only
// when the connection was closed and every byte had been read, never when the time ran out.
struct Response {
    QByteArray head; // status line and headers, without the blank line
    QByteArray body;
    bool closedByServer = false;
};

// A plain blocking client: the server runs on its own thread, so the main
// thread may block here without an event loop.
Response Fetch(const TestRadioServer &server, const QByteArray &path, bool icyMetadata, int timeoutMs = 10000,
    qint64 stopAfterBody = -1)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
    Response r;
    if (!socket.waitForConnected(timeoutMs))
        return r;
    // The request is HTTP/1.0 without keep-alive, so the server closes the connection once its
    // answer is complete, and that close is how the loop below learns the body has ended.
    QByteArray request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n";
    if (icyMetadata)
        request += "Icy-MetaData: 1\r\n";
    socket.write(request + "\r\n");
    QByteArray all;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // With stopAfterBody set, reading stops once that many body bytes follow the head; 0
        // returns right after the head. The check comes before the next read, so an endless stream
        // such as /stall can be cut off.
        if (stopAfterBody >= 0) {
            const auto end = all.indexOf("\r\n\r\n");
            if (end >= 0 && all.size() - end - 4 >= stopAfterBody)
                break;
        }
        // The connection counts as closed only once nothing is left to read, so bytes that arrived
        // together with the close are still appended.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
            r.closedByServer = true;
            break;
        }
        socket.waitForReadyRead(50);
        all += socket.readAll();
    }
    // If no blank line arrived, everything is treated as head and the body stays empty.
    const auto end = all.indexOf("\r\n\r\n");
    r.head = end < 0 ? all : all.left(end);
    r.body = end < 0 ? QByteArray() : all.mid(end + 4);
    return r;
}

// Matches the header name case-insensitively and returns the trimmed value of the first match, or
// empty when there is none. Splitting on '\n' leaves the '\r' on each line, which trimmed()
// removes. The status line has no colon and is skipped, and colon > 0 also skips a line that
// begins with a colon.
QByteArray Header(const Response &r, const QByteArray &name)
{
    for (const QByteArray &line : r.head.split('\n')) {
        const auto colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// audioOffset is the number of audio bytes that came before the block, so with metaint 1000 the
// first block has offset 1000.
struct Block {
    qint64 audioOffset;
    QByteArray text; // NUL padding removed; empty for a zero-length block
};

// Splits an ICY body into the audio and its metadata blocks; false when a
// block is cut off.
bool Demux(const QByteArray &body, int metaint, QByteArray &audio, QList<Block> &blocks)
{
    // Each pass takes up to metaint audio bytes and then one block. Reading stops without a block
    // when the audio runs short of metaint or the body ends exactly on a boundary. For example,
    // metaint 1000 and 4500 audio bytes give blocks after 1000, 2000, 3000 and 4000, then a last
    // 500 bytes. The length byte counts 16-byte units, so 2 means 32 text bytes.
    qsizetype pos = 0;
    while (pos < body.size()) {
        const qsizetype n = std::min<qsizetype>(metaint, body.size() - pos);
        audio += body.mid(pos, n);
        pos += n;
        if (n < metaint || pos == body.size())
            break;
        const int len = uchar(body[pos]) * 16;
        // A block whose stated length runs past the end of the body is cut off, and the caller
        // treats that as failure.
        if (pos + 1 + len > body.size())
            return false;
        QByteArray text = body.mid(pos + 1, len);
        // Text is NUL-padded to a multiple of 16, so trailing NULs are dropped before the text is
        // compared.
        while (text.endsWith('\0'))
            text.chop(1);
        blocks.append({qint64(audio.size()), text});
        pos += 1 + len;
    }
    return true;
}

// Bytes (i*7 + seed*31) mod 256, so seed 1 starts 31, 38, 45. Because 7 is odd, every 256 bytes
// cover all 256 values. Each seed shifts the sequence, so songs built from different seeds can be
// told apart.
QByteArray Pattern(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed * 31) & 0xFF);
    return out;
}

} // namespace

// The announcement of each song sits at the first block boundary at or after
// its first byte; a raw copy of a song is everything between two announcements.
TEST(TestRadioServer, PlacesTitlesAtTheFirstBoundaryOfEachSongAndAccountsTheBytes)
{
    // expectedBoundaries holds the audio offset of each non-empty block, and announcedSongs holds
    // the index of the song each of those blocks announces.
    struct Case {
        const char *name;
        int metaint;
        QList<int> sizes;
        QList<qint64> expectedBoundaries; // one per announced title
        QList<int> announcedSongs;
    };
    // Worked first case: the songs start at 0, 2500 and 6200, with blocks every 1000 bytes, so the
    // first boundaries at or after those starts are 1000, 3000 and 7000. In the third case, songs
    // 1 and 2 start at 5000 and 5300, both before 8192, so only song 2 is announced there.
    const Case cases[] = {
        {"songs start mid-block", 1000, {2500, 3700, 1800}, {1000, 3000, 7000}, {0, 1, 2}},
        {"songs start on boundaries", 1024, {2048, 1024, 3072}, {1024, 2048, 3072}, {0, 1, 2}},
        {"short song shares a block", 4096, {5000, 300, 9000}, {4096, 8192}, {0, 2}},
        {"tiny metaint", 16, {100, 37, 64}, {16, 112, 144}, {0, 1, 2}},
    };
    // The first title holds a quote and the sequence "';", and the second title and the station
    // name hold non-ASCII letters. A title parsed by searching, or text that is not UTF-8, would
    // therefore show up.
    const QStringList titles = {QStringLiteral("Guns N' Roses - Knockin'; On"),
        QStringLiteral("Motörhead - Ace of Spades"), QStringLiteral("Plain - Song")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestRadioServer server;
        ASSERT_TRUE(server.Start());
        QList<Song> songs;
        QByteArray all;
        for (int i = 0; i < c.sizes.size(); ++i) {
            songs.append({titles[i], Pattern(c.sizes[i], i)});
            all += songs.last().audio;
        }
        // AsFastAsPossible, so the case does not wait out real time for up to 16 KB of audio.
        server.SetRadio(songs, c.metaint, 128, Pacing::AsFastAsPossible, QStringLiteral("Station Ü"),
            QStringLiteral("Rock"), QStringLiteral("http://station.invalid/"));
        const Response r = Fetch(server, "/radio", true);
        // The stream closes after the last song, so a missing close means the body may be cut
        // short and nothing below would be meaningful.
        ASSERT_TRUE(r.closedByServer);
        EXPECT_TRUE(r.head.startsWith("ICY 200 OK\r\n"));
        EXPECT_EQ(Header(r, "icy-name"), QStringLiteral("Station Ü").toUtf8());
        EXPECT_EQ(Header(r, "icy-genre"), "Rock");
        EXPECT_EQ(Header(r, "icy-url"), "http://station.invalid/");
        EXPECT_EQ(Header(r, "icy-br"), "128");
        EXPECT_EQ(Header(r, "icy-metaint"), QByteArray::number(c.metaint));

        QByteArray audio;
        QList<Block> blocks;
        // Demux must find every block whole. For the first case's 8000 audio bytes at metaint 1000
        // that is seven blocks, with none after byte 8000 because the stream ends there.
        ASSERT_TRUE(Demux(r.body, c.metaint, audio, blocks));
        EXPECT_EQ(audio, all);
        // A block follows every full metaint of audio except after the last byte.
        EXPECT_EQ(blocks.size(), (all.size() - 1) / c.metaint);
        QList<qint64> boundaries;
        QStringList announced;
        for (const Block &b : blocks) {
            if (b.text.isEmpty())
                continue;
            boundaries.append(b.audioOffset);
            ASSERT_TRUE(b.text.startsWith("StreamTitle='")) << b.text.constData();
            ASSERT_TRUE(b.text.endsWith("';StreamUrl='';")) << b.text.constData();
            // The title is cut out by fixed lengths, 13 for the prefix and 15 for the suffix, not
            // by searching, because the first title itself contains "';".
            announced.append(QString::fromUtf8(b.text.mid(13, b.text.size() - 13 - 15)));
        }
        EXPECT_EQ(boundaries, c.expectedBoundaries);
        QStringList expectedTitles;
        for (int i : c.announcedSongs)
            expectedTitles.append(titles[i]);
        EXPECT_EQ(announced, expectedTitles);

        EXPECT_EQ(server.SentTitles(), expectedTitles);
        const QList<QByteArray> perTitle = server.SentPerTitle();
        ASSERT_EQ(perTitle.size(), boundaries.size());
        for (qsizetype i = 0; i < boundaries.size(); ++i) {
            // Each title owns the audio from its boundary up to the next one; the last title owns
            // the audio up to the end of the stream.
            const qint64 end = i + 1 < boundaries.size() ? boundaries[i + 1] : all.size();
            EXPECT_EQ(perTitle[i], all.mid(boundaries[i], end - boundaries[i])) << i;
        }
        EXPECT_EQ(server.SentAudioBytes(), all.size());
        // The server closed the connection after the last song, so it must report the stream as
        // finished well within the timeout.
        EXPECT_TRUE(server.WaitForRadioFinished(5000));
    }
}

TEST(TestRadioServer, StreamsPlainAudioWhenNoMetadataIsAsked)
{
    const struct {
        QByteArray path;
        QByteArray status;
    } cases[] = {{"/radio", "ICY 200 OK"}, {"/radio-http", "HTTP/1.0 200 OK"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.constData());
        TestRadioServer server;
        ASSERT_TRUE(server.Start());
        server.SetRadio({{QStringLiteral("A - B"), Pattern(20000, 1)}, {QStringLiteral("C - D"), Pattern(5000, 2)}},
            1000, 64, Pacing::AsFastAsPossible);
        // Without the Icy-MetaData request header the body must be the bare audio, whichever
        // status line the route uses.
        const Response r = Fetch(server, c.path, false);
        EXPECT_TRUE(r.closedByServer);
        EXPECT_TRUE(r.head.startsWith(c.status + "\r\n"));
        EXPECT_EQ(Header(r, "icy-metaint"), QByteArray());
        EXPECT_EQ(Header(r, "icy-br"), "64");
        EXPECT_EQ(r.body, Pattern(20000, 1) + Pattern(5000, 2));
        // Without metadata nothing is announced, so no bytes belong to any title, yet all 25000
        // audio bytes are still counted.
        EXPECT_TRUE(server.SentPerTitle().isEmpty());
        EXPECT_EQ(server.SentAudioBytes(), 25000);
    }
}

TEST(TestRadioServer, ServesAFileAndCountsRequests)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(
        server.Url(QStringLiteral("/file.mp3")), QStringLiteral("http://127.0.0.1:%1/file.mp3").arg(server.Port()));
    const QByteArray file = Pattern(300000, 5);
    server.SetFile(file);
    const Response r = Fetch(server, "/file.mp3", true);
    EXPECT_TRUE(r.head.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(Header(r, "content-type"), "audio/mpeg");
    EXPECT_EQ(Header(r, "content-length"), "300000");
    EXPECT_EQ(r.body, file);
    // The query string does not change the route. Only the request this call makes matters, not
    // its response.
    Fetch(server, "/file.mp3?x=1", false);
    // Blocks without an event loop until the server thread has counted both requests.
    EXPECT_TRUE(server.WaitForRequests(2, 5000));
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_TRUE(server.LastRequest().startsWith("GET /file.mp3?x=1 HTTP/1.0\r\n"));
    EXPECT_TRUE(server.LastRequest().contains("User-Agent: test"));
}

TEST(TestRadioServer, MisbehavingRoutes)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{QStringLiteral("A - B"), Pattern(50000, 3)}}, 1000, 128, Pacing::AsFastAsPossible);
    server.SetDropAfter(4500);
    server.SetGarbageSize(10000);

    const Response missing = Fetch(server, "/missing", false);
    EXPECT_TRUE(missing.head.startsWith("HTTP/1.0 404"));
    EXPECT_TRUE(missing.closedByServer);
    // Any unknown path gets 404, not just /missing.
    EXPECT_TRUE(Fetch(server, "/nothing-here", false).head.startsWith("HTTP/1.0 404"));

    const Response garbage = Fetch(server, "/garbage", false);
    EXPECT_TRUE(garbage.head.startsWith("HTTP/1.0 200 OK"));
    EXPECT_EQ(Header(garbage, "content-type"), "audio/mpeg");
    EXPECT_EQ(garbage.body.size(), 10000);
    EXPECT_FALSE(garbage.body.contains('\xFF'));

    // /redirect points to the radio route and /loop points back to itself. Fetch follows no
    // redirects, so the Location header can be compared directly.
    for (const QByteArray path : {"/redirect", "/loop"}) {
        const Response r = Fetch(server, path, false);
        EXPECT_TRUE(r.head.startsWith("HTTP/1.0 302")) << path.constData();
        EXPECT_EQ(Header(r, "location"),
            server.Url(path == "/redirect" ? QStringLiteral("/radio") : QStringLiteral("/loop")).toUtf8());
    }

    const Response drop = Fetch(server, "/drop", true);
    EXPECT_TRUE(drop.closedByServer);
    EXPECT_TRUE(drop.head.startsWith("ICY 200 OK"));
    QByteArray audio;
    QList<Block> blocks;
    // 4500 audio bytes at metaint 1000: blocks after 1000 through 4000, then 500 more bytes before
    // the drop.
    ASSERT_TRUE(Demux(drop.body, 1000, audio, blocks));
    EXPECT_EQ(audio, Pattern(50000, 3).left(4500));
    EXPECT_EQ(server.SentAudioBytes(), 4500);
    // The only song is announced at the first boundary, 1000, so its raw copy is the 3500 bytes
    // from there up to the drop.
    EXPECT_EQ(server.SentPerTitle(), QList<QByteArray> {Pattern(50000, 3).mid(1000, 3500)});
}

TEST(TestRadioServer, StalledConnectionStaysOpenUntilTheServerStops)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // The request below asks for no metadata, so the body is plain audio that can be compared byte
    // for byte.
    server.SetRadio({{QStringLiteral("A - B"), Pattern(50000, 4)}}, 0, 128, Pacing::AsFastAsPossible);
    server.SetStallAfter(3000);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GET /stall HTTP/1.0\r\n\r\n");
    QByteArray all;
    QElapsedTimer clock;
    clock.start();
    // Reads until the head and 3000 body bytes have arrived, and fails after 10 s.
    while (!all.contains("\r\n\r\n") || all.size() - all.indexOf("\r\n\r\n") - 4 < 3000) {
        ASSERT_LT(clock.elapsed(), 10000);
        socket.waitForReadyRead(50);
        all += socket.readAll();
    }
    // Nothing more arrives and the connection stays up.
    EXPECT_FALSE(socket.waitForReadyRead(300));
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(all.mid(all.indexOf("\r\n\r\n") + 4), Pattern(50000, 4).left(3000));
    // A stalled connection does not end on its own, so even a zero timeout reports false here.
    // Only Stop closes it.
    EXPECT_FALSE(server.WaitForRadioFinished(0));

    server.Stop();
    // The socket has either already seen the close or sees it within 5 s.
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    EXPECT_TRUE(server.WaitForRadioFinished(0));
}

// Only an upper bound on the arrival rate is checked, which no slowness of
// the machine can break.
TEST(TestRadioServer, RealTimePacingNeverRunsAheadOfTheBitRate)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    const int kbps = 64; // 8000 bytes per second
    const QByteArray audio = Pattern(6000, 6);
    server.SetRadio({{QStringLiteral("A - B"), audio}}, 0, kbps, Pacing::RealTime);
    server.SetBurst(2000);

    QTcpSocket socket;
    QElapsedTimer clock;
    // The clock starts before connecting, so it has run at least as long as the server's pacing.
    // The bound computed from it can therefore only be generous, never too tight.
    clock.start();
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GET /radio HTTP/1.0\r\n\r\n");
    QByteArray all;
    qint64 headSize = -1;
    // Reads on until the server has closed after the 6000 bytes and nothing remains buffered.
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        ASSERT_LT(clock.elapsed(), 10000);
        socket.waitForReadyRead(20);
        all += socket.readAll();
        if (headSize < 0 && all.contains("\r\n\r\n"))
            headSize = all.indexOf("\r\n\r\n") + 4;
        if (headSize >= 0) {
            // Burst plus 8000 bytes per second: after 0.5 s at most 2000 + 4000 = 6000 body bytes
            // may have arrived. The one byte of slack absorbs rounding.
            const double allowed = 2000 + kbps * 125.0 * double(clock.nsecsElapsed()) / 1e9;
            ASSERT_LE(double(all.size() - headSize), allowed + 1);
        }
    }
    EXPECT_EQ(all.mid(headSize), audio);
    EXPECT_TRUE(server.WaitForRadioFinished(5000));
}

TEST(TestRadioServer, RestartsOnANewPortAndStopsTwice)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // A second Start on a running server still returns true.
    EXPECT_TRUE(server.Start());
    server.SetFile("abc");
    EXPECT_EQ(Fetch(server, "/file.mp3", false).body, "abc");
    server.Stop();
    server.Stop();
    // After Stop, Start listens again, and the file set before is still served.
    ASSERT_TRUE(server.Start());
    EXPECT_NE(server.Port(), 0);
    EXPECT_EQ(Fetch(server, "/file.mp3", false).body, "abc");
}

// Stations on one clock: a listener joins the day where it stands (less the
// burst), at a frame start, and hears first what plays there.
TEST(TestRadioServer, ADayClockJoinsListenersWhereTheDayStands)
{
    // 417 bytes is the length of an unpadded frame at this bit rate and sample rate, so repeating
    // it puts a frame start at every multiple of 417.
    QByteArray frame(417, '\0'); // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x44);
    // 40 frames make a song of 16680 bytes. The day of three songs is therefore 50040 bytes, and
    // song B runs from 16680 to 33360.
    const QByteArray song = frame.repeated(40);
    const QByteArray day = song.repeated(3);
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{QStringLiteral("A"), song}, {QStringLiteral("B"), song}, {QStringLiteral("C"), song}}, 1000, 128,
        TestRadioServer::Pacing::RealTime);
    server.SetBurst(4000);
    // The day began 1.5 s ago. At 16000 bytes per second that is 24000 bytes in, less the
    // 4000-byte burst, so the join is at about 20000.
    server.SetDayClock(std::chrono::steady_clock::now() - std::chrono::milliseconds(1500));

    const Response r = Fetch(server, "/radio", true);
    ASSERT_TRUE(r.closedByServer);
    QByteArray audio;
    QList<Block> blocks;
    ASSERT_TRUE(Demux(r.body, 1000, audio, blocks));
    // Everything received is the tail of the day, so the length that is missing gives the join
    // point.
    const qint64 join = day.size() - audio.size();
    EXPECT_EQ(audio, day.mid(join)) << "the rest of the day";
    EXPECT_EQ(join % frame.size(), 0) << "at a frame start";
    EXPECT_GE(join, 24000 - 4000) << "1.5 s into the day, less the burst";
    // The upper bound leaves 8000 bytes, half a second of lateness at 16000 bytes per second.
    EXPECT_LT(join, 24000 - 4000 + 8000);
    QList<Block> titles;
    for (const Block &block : blocks) {
        if (!block.text.isEmpty())
            titles.append(block);
    }
    ASSERT_EQ(titles.size(), 2);
    // The first block, at offset 1000, already announces B, the song playing at the join, instead
    // of waiting for the next song to start.
    EXPECT_EQ(titles[0].audioOffset, 1000);
    EXPECT_EQ(titles[0].text, "StreamTitle='B';StreamUrl='';") << "the song playing at the join, at once";
    EXPECT_EQ(titles[1].text, "StreamTitle='C';StreamUrl='';");
    // C starts 2*16680 - join bytes into the received audio, rounded up to a multiple of 1000. For
    // a join of 20433 (49 frames) that is 12927, so the announcement comes at 13000.
    EXPECT_EQ(titles[1].audioOffset, (2 * song.size() - join + 999) / 1000 * 1000);
}
