/*
 * Exercises OpenUrlDecoder end to end against local servers. It covers plain files, ICY radio with
 * in-band titles, redirects, chunked and HTTPS transfers, refusals and timeouts while opening,
 * stalls and drops while reading, Abort from another thread, the prebuffer, and a full buffer
 * holding the download back. Each test opens a decoder with a NetLog's callbacks and drains it
 * with ReadToEnd. It then checks the PCM by its length and dominant frequency, and checks the raw
 * bytes and end signals the network thread handed to NetLog.
 */
#include "recorder/engine/Decoder.h"
#include "recorder/engine/EngineError.h"

#include "EngineTestKit.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/TestRadioServer.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <thread>

using namespace wc::engine;
using namespace wc::test;

namespace {

// Two seconds of a tone per song, encoded once per test run.
const QByteArray &SongMp3(int index)
{
    // Three tones, 440, 660 and 880 Hz, each 2 s of 44.1 kHz stereo at 128 kbit/s. The static
    // array encodes them once, and the index must be 0 to 2. The frequency checks below tell the
    // songs apart by these tones.
    static const QByteArray songs[3] = {
        Mp3(Sine(440, 2.0, 44100, 2, 0.5), 44100, 2, 128),
        Mp3(Sine(660, 2.0, 44100, 2, 0.5), 44100, 2, 128),
        Mp3(Sine(880, 2.0, 44100, 2, 0.5), 44100, 2, 128),
    };
    return songs[index];
}

// What the network thread hands over, kept for the test thread.
struct NetLog {
    // Guards every field against the network thread's callbacks; the metadata check takes it
    // before reading the list.
    std::mutex mutex;
    QByteArray raw;
    int ends = 0;
    bool bytesAfterEnd = false;
    QStringList metadata;

    NetCallbacks Callbacks()
    {
        NetCallbacks callbacks;
        // A null data pointer is the end signal: it is counted, not appended. Bytes arriving after
        // any end set bytesAfterEnd, which then stays set.
        callbacks.rawBytes = [this](const char *data, qint64 size) {
            std::lock_guard lock(mutex);
            if (!data) {
                ++ends;
                return;
            }
            bytesAfterEnd = bytesAfterEnd || ends > 0;
            raw.append(data, size);
        };
        callbacks.metadata = [this](const QString &text) {
            std::lock_guard lock(mutex);
            metadata.append(text);
        };
        return callbacks;
    }
    // A copy of its own: an implicitly shared one would be released on two
    // threads, which ThreadSanitizer cannot follow into Qt.
    QByteArray Raw()
    {
        std::lock_guard lock(mutex);
        return QByteArray(raw.constData(), raw.size());
    }
    int Ends()
    {
        std::lock_guard lock(mutex);
        return ends;
    }
};

// last keeps the final Read return: 0 for a normal end, negative for a failure, whose reason is
// then stored in error.
struct ReadResult {
    std::vector<float> pcm;
    int last = 0;
    EngineError error = EngineError::Ok;
};

// Reads up to 2048 frames at a time into a buffer of 2048 × channels floats. It appends only last
// × channels samples, so a short final read adds no stale samples from the buffer.
ReadResult ReadToEnd(IDecoder &decoder, int channels = 2)
{
    ReadResult result;
    std::vector<float> block(2048 * size_t(channels));
    for (;;) {
        result.last = decoder.Read(block.data(), 2048);
        if (result.last <= 0)
            break;
        result.pcm.insert(result.pcm.end(), block.begin(), block.begin() + qsizetype(result.last) * channels);
    }
    if (result.last < 0)
        result.error = LastError();
    return result;
}

// Short timeouts and a 300 ms prebuffer keep each test, including each failing case, to a few
// seconds.
NetOptions Quick()
{
    NetOptions options;
    options.bufferMs = 300;
    options.connectTimeoutMs = 3000;
    options.stallTimeoutMs = 3000;
    return options;
}

} // namespace

// A file with a known length: its size and a 2 s duration are known before reading, and seeking is
// refused. The raw callback receives the file byte for byte and sends a single end signal.
TEST(UrlDecoder, DownloadsAFileAndHandsOverEveryByte)
{
    ASSERT_FALSE(SongMp3(0).isEmpty());
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetFile(SongMp3(0));
    NetLog log;
    {
        auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/file.mp3")), 44100, 2, Quick(), log.Callbacks());
        ASSERT_NE(decoder, nullptr) << ErrorName(LastError()) << LastErrorDetail().toStdString();
        EXPECT_EQ(decoder->TotalBytes(), SongMp3(0).size());
        EXPECT_NEAR(decoder->LengthSeconds(), 2.0, 0.1);
        EXPECT_FALSE(decoder->CanSeek());
        EXPECT_FALSE(decoder->Seek(1.0));
        const ReadResult result = ReadToEnd(*decoder);
        EXPECT_EQ(result.last, 0);
        EXPECT_NEAR(double(result.pcm.size()) / 2 / 44100, 2.0, 0.1);
        // The tone is checked half a second in, within 1% of 440 Hz.
        EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 0.5, 1.0, 44100), 2, 44100), 440, 4.4);
    }
    EXPECT_EQ(log.Raw(), SongMp3(0));
    EXPECT_EQ(log.Ends(), 1);
}

// An MP3 station is decoded without FFmpeg, which takes a catcher's memory
// many times over; a stream that only says it is MP3 is still heard, through
// FFmpeg, from its first byte.
TEST(UrlDecoder, Mp3StationsNeedNoFfmpegAndMislabelledStreamsStillPlay)
{
    // Looks for libavcodec among the mapped files in /proc/self/maps, which shows whether FFmpeg
    // was loaded into this process.
    const auto ffmpegLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec");
    };
    const bool loadedBefore = ffmpegLoaded();
    TestRadioServer radio;
    ASSERT_TRUE(radio.Start());
    radio.SetRadio({{QStringLiteral("A - B"), SongMp3(0)}, {QStringLiteral("C - D"), SongMp3(1)}}, 8192, 128,
        TestRadioServer::Pacing::AsFastAsPossible);
    {
        NetLog log;
        auto decoder = OpenUrlDecoder(radio.Url(QStringLiteral("/radio")), 44100, 2, Quick(), log.Callbacks());
        ASSERT_NE(decoder, nullptr) << LastErrorDetail().toStdString();
        EXPECT_EQ(decoder->SourceSampleRate(), 44100);
        EXPECT_EQ(decoder->SourceBitRate(), 128);
        const ReadResult result = ReadToEnd(*decoder);
        // Two 2 s songs give about 4 s; the tone at 2.5 s shows that the second song followed the
        // first.
        EXPECT_NEAR(double(result.pcm.size()) / 2 / 44100, 4.0, 0.2);
        EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 0.5, 1.0, 44100), 2, 44100), 440, 4.4);
        EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 2.5, 1.0, 44100), 2, 44100), 660, 6.6);
    }
    // A library once mapped stays mapped, so this check means something only when no earlier test
    // in the process loaded FFmpeg.
    if (!loadedBefore)
        EXPECT_FALSE(ffmpegLoaded());

    // A WAV file served as audio/mpeg. The 550 Hz tone must be present from 0 s and the length
    // within 0.05 s of 2 s, so nothing at the start may be lost to the wrong label.
    const QByteArray wave = MakeWav(Sine(550, 2.0, 44100, 2, 0.5), 44100, 2);
    MiniServer mislabelled([&wave](MiniServer::Connection &c) {
        c.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(wave.size())
            + "\r\n\r\n" + wave);
    });
    NetLog log;
    auto decoder = OpenUrlDecoder(mislabelled.Url(QStringLiteral("/")), 44100, 2, Quick(), log.Callbacks());
    ASSERT_NE(decoder, nullptr) << LastErrorDetail().toStdString();
    const ReadResult result = ReadToEnd(*decoder);
    EXPECT_EQ(result.last, 0);
    EXPECT_NEAR(double(result.pcm.size()) / 2 / 44100, 2.0, 0.05);
    EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 0.0, 1.0, 44100), 2, 44100), 550, 5.5);
}

TEST(UrlDecoder, RadioStreamsGiveHeadersTitlesAndTheAudioBytesExactly)
{
    // The same radio reached through an ICY answer, an HTTP answer and a redirect; the redirect
    // route costs a second request.
    for (const char *route : {"/radio", "/radio-http", "/redirect"}) {
        SCOPED_TRACE(route);
        TestRadioServer server;
        ASSERT_TRUE(server.Start());
        // Titles with non-ASCII characters and a semicolon must come through the metadata
        // unchanged.
        const QList<TestRadioServer::Song> songs = {
            {QStringLiteral("First - Song"), SongMp3(0)},
            {QStringLiteral("Zweiter Titel \u00fc\u20ac"), SongMp3(1)},
            {QStringLiteral("Third; with semicolon"), SongMp3(2)},
        };
        // An odd interval, so blocks fall anywhere inside frames and reads.
        server.SetRadio(songs, 3001, 128, TestRadioServer::Pacing::AsFastAsPossible);
        NetLog log;
        QByteArray sent;
        for (const auto &song : songs)
            sent += song.audio;
        {
            auto decoder = OpenUrlDecoder(server.Url(QString::fromLatin1(route)), 44100, 2, Quick(), log.Callbacks());
            ASSERT_NE(decoder, nullptr) << ErrorName(LastError()) << LastErrorDetail().toStdString();
            // The icy- headers are expected in the order the server sent them, metaint last.
            EXPECT_EQ(decoder->IcyHeaders(),
                QStringList({QStringLiteral("icy-name: Test Radio"), QStringLiteral("icy-genre: Test"),
                    QStringLiteral("icy-url: http://radio.invalid/"), QStringLiteral("icy-pub: 0"),
                    QStringLiteral("icy-br: 128"), QStringLiteral("icy-metaint: 3001")}));
            EXPECT_EQ(decoder->LengthSeconds(), -1);
            EXPECT_EQ(decoder->TotalBytes(), -1);
            EXPECT_EQ(decoder->SourceBitRate(), 128);
            const ReadResult result = ReadToEnd(*decoder);
            // A radio stream never ends by itself: the server closing it is a loss.
            EXPECT_EQ(result.last, -1);
            EXPECT_EQ(result.error, EngineError::Network);
            // Three songs of 2 s each; each tone is sought half a second into its own song.
            EXPECT_NEAR(double(result.pcm.size()) / 2 / 44100, 6.0, 0.2);
            const double want[3] = {440, 660, 880};
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 2.0 * i + 0.5, 1.0, 44100), 2, 44100), want[i],
                    want[i] * 0.01);
            // The expected metadata text for each title is built from what the server reports it
            // sent. The callback must have seen all three in order, and CurrentMetadata must hold
            // the last.
            QStringList titles;
            for (const QString &title : server.SentTitles())
                titles.append(QStringLiteral("StreamTitle='%1';StreamUrl='';").arg(title));
            ASSERT_EQ(titles.size(), 3);
            EXPECT_EQ(decoder->CurrentMetadata(), titles.last());
            // The decoder is still alive here, so the metadata list is read under the log's mutex.
            std::lock_guard lock(log.mutex);
            EXPECT_EQ(log.metadata, titles);
        }
        // Once the decoder is gone, the raw bytes must equal the songs' audio alone, with the
        // metadata blocks cut out. Comparing with == inside EXPECT_TRUE keeps gtest from printing
        // megabytes on a failure.
        EXPECT_EQ(log.Raw().size(), sent.size());
        EXPECT_TRUE(log.Raw() == sent) << "raw bytes differ from what the server sent";
        EXPECT_EQ(log.Ends(), 1);
        // No raw bytes may follow the single end signal.
        EXPECT_FALSE(log.bytesAfterEnd);
        if (QByteArray(route) == "/redirect") {
            EXPECT_EQ(server.RequestCount(), 2);
        }
    }
}

TEST(UrlDecoder, FailuresToOpenSayWhy)
{
    TestRadioServer radio;
    ASSERT_TRUE(radio.Start());
    // 300000 bytes of garbage are served for /garbage, and they must end as a format error.
    radio.SetGarbageSize(300000);
    MiniServer silent([](MiniServer::Connection &c) { c.Idle(60000); });
    MiniServer notHttp([](MiniServer::Connection &c) { c.Send(QByteArray(5000, '\x01')); });
    MiniServer broken([](MiniServer::Connection &c) { c.Send("HTTP/1.1 503 Service Unavailable\r\n\r\n"); });
    MiniServer closes([](MiniServer::Connection &) {});
    MiniServer html([](MiniServer::Connection &c) {
        const QByteArray page = "<html><body>" + QByteArray(20000, 'x') + "</body></html>";
        c.Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
            + "\r\n\r\n" + page);
    });
    struct Case {
        QString url;
        EngineError error;
    };
    // Each failing address paired with the reason LastError must give. The cases include a refused
    // connection, a server that never answers, an answer that is not HTTP, a 503, a connection
    // closed without an answer, an HTML page and an unknown scheme. FFmpeg's RTSP and MMSH
    // handlers must fail in the same ways.
    const Case cases[] = {
        {radio.Url(QStringLiteral("/missing")), EngineError::NotFound},
        {radio.Url(QStringLiteral("/garbage")), EngineError::Format},
        {radio.Url(QStringLiteral("/loop")), EngineError::Network},
        {QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), EngineError::Network},
        {silent.Url(QStringLiteral("/")), EngineError::Timeout},
        {notHttp.Url(QStringLiteral("/")), EngineError::Format},
        {broken.Url(QStringLiteral("/")), EngineError::Network},
        {closes.Url(QStringLiteral("/")), EngineError::Network},
        {html.Url(QStringLiteral("/")), EngineError::Format},
        {QStringLiteral("gopher://127.0.0.1/"), EngineError::Format},
        // FFmpeg's own protocols keep to the same timeouts and reasons.
        {QStringLiteral("rtsp://127.0.0.1:%1/live").arg(ClosedPort()), EngineError::Network},
        {QStringLiteral("mmsh://127.0.0.1:%1/live").arg(ClosedPort()), EngineError::Network},
        {QStringLiteral("rtsp://127.0.0.1:%1/live").arg(silent.Port()), EngineError::Timeout},
    };
    NetOptions options = Quick();
    // 700 ms shortens the cases that can only end by timeout.
    options.connectTimeoutMs = 700;
    for (const Case &c : cases) {
        NetLog log;
        // Cleared first, so an error left by the previous case cannot pass this one.
        ClearLastError();
        EXPECT_EQ(OpenUrlDecoder(c.url, 44100, 2, options, log.Callbacks()), nullptr) << c.url.toStdString();
        EXPECT_EQ(LastError(), c.error) << c.url.toStdString() << ": " << ErrorName(LastError()) << " "
                                        << LastErrorDetail().toStdString();
        // A failed opening may end the raw stream once, never twice.
        EXPECT_LE(log.Ends(), 1);
    }
}

// A station that trickles bytes that are not audio never stalls, so only the
// overall deadline of the opening ends it (before: minutes of probing).
TEST(UrlDecoder, OpeningHasOneDeadlineForRedirectsHeadersAndTheFormat)
{
    // 200 bytes every 100 ms is about 2 KB/s, enough to keep the 3 s stall timeout from firing.
    // Only openTimeoutMs of 2000 can end the opening, and the 6 s bound leaves slack around it.
    MiniServer trickle([](MiniServer::Connection &c) {
        c.Send("ICY 200 OK\r\nicy-name: Junk\r\ncontent-type: audio/mpeg\r\n\r\n");
        while (!c.Stopping() && c.Send(QByteArray(200, '\x01')))
            c.Idle(100); // 2 KB/s, no frame sync anywhere
    });
    NetOptions options = Quick();
    options.openTimeoutMs = 2000;
    NetLog log;
    QElapsedTimer timer;
    timer.start();
    ClearLastError();
    EXPECT_EQ(OpenUrlDecoder(trickle.Url(QStringLiteral("/")), 44100, 2, options, log.Callbacks()), nullptr);
    EXPECT_EQ(LastError(), EngineError::Timeout) << ErrorName(LastError()) << " " << LastErrorDetail().toStdString();
    EXPECT_LT(timer.elapsed(), 6000);
}

TEST(UrlDecoder, StallsAndDropsEndReadingWithTheReason)
{
    struct Case {
        const char *route;
        EngineError error;
    };
    for (const Case c : {Case {"/stall", EngineError::Timeout}, Case {"/drop", EngineError::Network}}) {
        SCOPED_TRACE(c.route);
        TestRadioServer server;
        ASSERT_TRUE(server.Start());
        server.SetRadio({{QStringLiteral("Only"), SongMp3(0)}}, 8192, 128, TestRadioServer::Pacing::AsFastAsPossible);
        // Both limits sit at 20000 bytes; the route picks whether the case expects a stall timeout
        // or a dropped connection.
        server.SetStallAfter(20000);
        server.SetDropAfter(20000);
        NetLog log;
        NetOptions options = Quick();
        // 800 ms of silence counts as a stall.
        options.stallTimeoutMs = 800;
        {
            auto decoder = OpenUrlDecoder(server.Url(QString::fromLatin1(c.route)), 44100, 2, options, log.Callbacks());
            ASSERT_NE(decoder, nullptr) << ErrorName(LastError());
            // 128 kbit/s is 16000 bytes per second, so the 20000 bytes delivered hold about 1.25 s
            // of audio, all of which must be decoded before the failure is reported.
            const ReadResult result = ReadToEnd(*decoder);
            EXPECT_EQ(result.last, -1);
            EXPECT_EQ(result.error, c.error) << ErrorName(result.error);
            // All that came was played before the failure showed.
            EXPECT_NEAR(double(result.pcm.size()) / 2 / 44100, 20000.0 / 16000, 0.1);
            // A decoder that has failed keeps failing on later reads.
            EXPECT_EQ(decoder->Read(std::vector<float>(64).data(), 32), -1);
        }
        // The raw log holds exactly the 20000 audio bytes delivered, ended once.
        EXPECT_EQ(log.Raw(), SongMp3(0).left(20000));
        EXPECT_EQ(log.Ends(), 1);
    }
}

TEST(UrlDecoder, AbortFreesABlockedReadFromAnotherThread)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{QStringLiteral("Only"), SongMp3(0)}}, 8192, 128, TestRadioServer::Pacing::AsFastAsPossible);
    server.SetStallAfter(20000);
    NetOptions options = Quick();
    options.stallTimeoutMs = 600000; // only Abort can end this
    NetLog log;
    auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/stall")), 44100, 2, options, log.Callbacks());
    ASSERT_NE(decoder, nullptr);
    // Aborts 300 ms into reading, while Read blocks on a stalled server; the blocked Read must
    // return -1 with EngineError::Handle.
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        decoder->Abort();
    });
    const ReadResult result = ReadToEnd(*decoder);
    aborter.join();
    EXPECT_EQ(result.last, -1);
    EXPECT_EQ(result.error, EngineError::Handle);
    // Destroying the decoder still yields exactly one end signal.
    decoder.reset();
    EXPECT_EQ(log.Ends(), 1);
}

TEST(UrlDecoder, ReadingStartsOnlyOnceThePrebufferIsThere)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // RealTime pacing makes the bytes counted before the first audio reflect the wait for the
    // prebuffer, not a fast burst.
    server.SetRadio({{QStringLiteral("Only"), SongMp3(0)}}, 8192, 128, TestRadioServer::Pacing::RealTime);
    NetOptions options = Quick();
    options.bufferMs = 1000; // 16000 bytes at 128 kbit/s
    NetLog log;
    auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/radio")), 44100, 2, options, log.Callbacks());
    ASSERT_NE(decoder, nullptr);
    std::vector<float> block(1024 * 2);
    ASSERT_GT(decoder->Read(block.data(), 1024), 0);
    // Besides what opening took, a whole prebuffer had come before the
    // first audio was handed out.
    EXPECT_GE(log.Raw().size(), 16000);
}

TEST(UrlDecoder, AFullBufferHoldsTheServerBack)
{
    // Far more than any buffer: one real song for opening, then filler.
    QByteArray filler(24 * 1024 * 1024, '\0');
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // A metaint of 0 means no metadata blocks; 24 MiB of filler exceeds any buffer.
    server.SetRadio({{QStringLiteral("One"), SongMp3(0)}, {QStringLiteral("Filler"), filler}}, 0, 128,
        TestRadioServer::Pacing::AsFastAsPossible);
    NetLog log;
    auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/radio")), 44100, 2, Quick(), log.Callbacks());
    ASSERT_NE(decoder, nullptr);
    // Nobody reads: the download must come to a standstill well short of the end.
    qsizetype before = -1;
    // Polls every 200 ms, for up to 20 s, until the raw size stops changing between two polls.
    for (int i = 0; i < 100 && log.Raw().size() != before; ++i) {
        before = log.Raw().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A standstill below 12 MiB with no end signal shows that the unread buffer stopped the
    // download.
    EXPECT_LT(log.Raw().size(), 12 * 1024 * 1024);
    EXPECT_EQ(log.Ends(), 0);
}

TEST(UrlDecoder, ChunkedTransferIsUnwrapped)
{
    const QByteArray mp3 = SongMp3(1);
    MiniServer server([&mp3](MiniServer::Connection &c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Chunk sizes of 1 to 5000 bytes come from a generator seeded with 3, so every run splits
        // the song the same way; sizes are sent in hexadecimal.
        std::mt19937 random(3);
        for (qsizetype at = 0; at < mp3.size();) {
            const qsizetype n = std::min<qsizetype>(mp3.size() - at, 1 + qsizetype(random() % 5000));
            c.Send(QByteArray::number(n, 16) + "\r\n" + mp3.mid(at, n) + "\r\n");
            at += n;
        }
        c.Send("0\r\n\r\n");
    });
    NetLog log;
    {
        auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/song")), 44100, 2, Quick(), log.Callbacks());
        ASSERT_NE(decoder, nullptr) << ErrorName(LastError());
        const ReadResult result = ReadToEnd(*decoder);
        EXPECT_EQ(result.last, 0);
        EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 0.5, 1.0, 44100), 2, 44100), 660, 6.6);
    }
    // The raw bytes are the song without its chunk framing.
    EXPECT_TRUE(log.Raw() == mp3);
}

TEST(UrlDecoder, HttpsWorksAndCertificatesAreChecked)
{
    TempDir dir;
    const QByteArray mp3 = SongMp3(2);
    dir.write(QStringLiteral("song.mp3"), mp3);
    TlsFileServer server(dir.path());
    // Skips rather than fails when the TLS server could not start.
    if (!server.Valid())
        GTEST_SKIP() << "openssl is not installed";
    NetOptions options = Quick();
    // The server's certificate is self-made, so only an unverified connection gets through.
    options.verifyTls = false;
    NetLog log;
    {
        auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/song.mp3")), 44100, 2, options, log.Callbacks());
        ASSERT_NE(decoder, nullptr) << ErrorName(LastError()) << LastErrorDetail().toStdString();
        const ReadResult result = ReadToEnd(*decoder);
        // No length and no ICY talk: the server closing is the normal end.
        EXPECT_EQ(result.last, 0);
        EXPECT_NEAR(DominantFrequency(Frames(result.pcm, 2, 0.5, 1.0, 44100), 2, 44100), 880, 8.8);
    }
    EXPECT_TRUE(log.Raw() == mp3);

    options.verifyTls = true; // a self-made certificate is nobody's
    // With verification on, the same server is refused as a network error; empty callbacks are
    // enough, since no bytes are expected.
    EXPECT_EQ(OpenUrlDecoder(server.Url(QStringLiteral("/song.mp3")), 44100, 2, options, {}), nullptr);
    EXPECT_EQ(LastError(), EngineError::Network);
}
