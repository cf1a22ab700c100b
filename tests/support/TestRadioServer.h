#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace wc::test {

// A small internet-radio server on 127.0.0.1 for tests. It runs on its own
// thread, so a test that blocks the main thread (a blocking decoder read, a
// synchronous open) is still served.
//
// Routes (GET only; anything else is 404):
//   /file.mp3    "HTTP/1.0 200 OK", audio/mpeg, Content-Length, the SetFile bytes.
//   /radio       "ICY 200 OK" with icy-name/genre/url/br; icy-metaint only when
//                the request carried "Icy-MetaData: 1". Streams the songs in
//                order and closes after the last one.
//   /radio-http  the same with an "HTTP/1.0 200 OK" status line.
//   /missing     404.
//   /drop        radio headers, DropAfter() audio bytes (metadata as /radio), then close.
//   /stall       radio headers, StallAfter() audio bytes, then silence with the
//                connection kept open until Stop() / destruction.
//   /garbage     200 audio/mpeg with GarbageSize() pseudo-random bytes that
//                contain no 0xFF, so no MPEG frame sync can be found in them.
//   /redirect    302 to the absolute URL of /radio.
//   /loop        302 to itself (for redirect limits).
//
// Metadata placement follows the ICY convention: a block after every
// `metaint` audio bytes (so the first one follows the first metaint bytes);
// a block is one length byte (length / 16) plus that many bytes, NUL-padded.
// The block at the first boundary at or after the start of a song carries
// "StreamTitle='<title>';StreamUrl='';" (UTF-8); all other blocks are empty
// (length byte 0). When several songs start before the same boundary only
// the last of them is announced.
class TestRadioServer {
public:
    struct Song {
        QString title;
        QByteArray audio;
        // Stations announce titles early or late: seconds (of audio at the
        // radio's bit rate) the announcement comes after the song's start,
        // negative for before it.
        double announceShift = 0;
    };
    enum class Pacing {
        RealTime, // kbps * 125 bytes per second (after the optional burst)
        AsFastAsPossible
    };

    TestRadioServer();
    ~TestRadioServer(); // Stop()
    TestRadioServer(const TestRadioServer &) = delete;
    TestRadioServer &operator=(const TestRadioServer &) = delete;

    // Starts listening on 127.0.0.1 with a free port. Idempotent.
    bool Start();
    // Closes every connection (stalled ones too), stops listening and joins the thread.
    void Stop();

    quint16 Port() const;
    QString Url(const QString &path) const; // "http://127.0.0.1:<port><path>"

    // Content may be changed at any time; a connection uses what was set when
    // its request arrived.
    void SetFile(const QByteArray &mp3);
    void SetRadio(const QList<Song> &songs, int metaint, int kbps, Pacing pacing,
        const QString &stationName = QStringLiteral("Test Radio"), const QString &genre = QStringLiteral("Test"),
        const QString &url = QStringLiteral("http://radio.invalid/"));
    // Bytes sent at once before real-time pacing begins, like servers that
    // prefill the listener's buffer. Default 0.
    void SetBurst(qint64 bytes);
    void SetDropAfter(qint64 audioBytes);  // default 16384
    void SetStallAfter(qint64 audioBytes); // default 16384
    void SetGarbageSize(qint64 bytes);     // default 65536
    // Stations on one clock: from now on a streaming connection joins the
    // songs where the clock stands (the day began at `dayStart`, the songs
    // play back to back from then on), less the burst, which a listener gets
    // from the past like from a real server's buffer. It begins at a frame
    // start, and its first metadata block announces the song playing (or the
    // last one announced) at the join. Without a clock (the default) every
    // connection starts at the first song.
    void SetDayClock(std::chrono::steady_clock::time_point dayStart);

    // Requests received so far (every route, complete request heads only).
    int RequestCount() const;
    // The head (request line and header lines, "\r\n" separated) of the last request.
    QByteArray LastRequest() const;

    // For the latest streaming connection (/radio, /radio-http, /drop or
    // /stall) with metadata: the audio bytes sent after each title
    // announcement up to the next one (or the end of the connection), and the
    // announced titles, index by index.
    // This is exactly what a raw stream copy of each announced song holds.
    // Bytes before the first announcement belong to no title and are absent.
    QList<QByteArray> SentPerTitle() const;
    QStringList SentTitles() const;
    // Audio bytes (without metadata) sent on the latest streaming connection.
    qint64 SentAudioBytes() const;

    // Blocks the calling thread (no event loop needed) until the condition
    // holds or the time runs out; returns whether it holds.
    bool WaitForRequests(int count, int timeoutMs) const;
    // Until the latest streaming connection has ended: all its audio sent and
    // the connection closed, or the listener gone. A stalled one never ends.
    bool WaitForRadioFinished(int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace wc::test
