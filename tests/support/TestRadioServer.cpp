#include "support/TestRadioServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace wc::test {

namespace {

// A request head longer than this that still has no blank line is answered with 400.
constexpr qint64 kMaxRequestHead = 16 * 1024;
// Qt buffers whatever we write; stopping at this much unsent data gives the
// listener real back-pressure and keeps the byte accounting close to what it
// actually received.
constexpr qint64 kMaxQueued = 64 * 1024;
// Largest audio piece per SendAudio call, so Pump rechecks the queue limit between pieces.
constexpr qint64 kChunk = 16 * 1024;

// Builds a metadata block: a length byte counting 16-byte units, then the text zero-padded to that
// size. A null title gives a single zero byte. For title "A" the text is 29 bytes, so it takes 2
// units: byte 2 followed by 32 bytes. The 255 × 16 cap keeps the count within one byte.
QByteArray MetadataBlock(const QString &title)
{
    if (title.isNull())
        return QByteArray(1, '\0');
    QByteArray text = "StreamTitle='" + title.toUtf8() + "';StreamUrl='';";
    text.truncate(255 * 16);
    const auto blocks = int((text.size() + 15) / 16);
    text.append(QByteArray(blocks * 16 - text.size(), '\0'));
    return char(blocks) + text;
}

// The length of the MPEG audio frame whose header starts at `at`, or 0 when
// no MPEG-1 Layer III header starts there (all our stations send that).
qint64 FrameLength(const QByteArray &stream, qint64 at)
{
    // A header needs four bytes.
    if (at + 4 > stream.size())
        return 0;
    const auto byte = [&](qint64 i) { return quint8(stream[i]); };
    // The mask drops the lowest bit of the second byte, so both settings of that bit are accepted.
    if (byte(at) != 0xFF || (byte(at + 1) & 0xFE) != 0xFA)
        return 0;
    static constexpr int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kRates[4] = {44100, 48000, 32000, 0};
    // The top four bits of the third byte pick the bit rate and the next two the sample rate; a
    // zero table entry rejects the header.
    const int kbps = kKbps[byte(at + 2) >> 4];
    const int rate = kRates[(byte(at + 2) >> 2) & 3];
    if (kbps == 0 || rate == 0)
        return 0;
    // For example, 128 kbps at 44100 Hz gives 144 × 128000 / 44100 = 417 bytes, plus 1 when the
    // padding bit (bit 1) is set.
    return 144 * kbps * 1000 / rate + ((byte(at + 2) >> 1) & 1);
}

// The first frame start at or after `from` that is followed by another frame
// (or the end), so that a 0xFF inside the audio is not taken for one.
qint64 NextFrameStart(const QByteArray &stream, qint64 from)
{
    // from may be negative when the burst exceeds the elapsed day, so the search starts at 0.
    for (qint64 at = std::max<qint64>(from, 0); at < stream.size(); ++at) {
        const qint64 length = FrameLength(stream, at);
        // A frame that reaches past the end counts. When no start is found, the full size is
        // returned, and the caller then removes the whole stream.
        if (length > 0 && (at + length >= stream.size() || FrameLength(stream, at + length) > 0))
            return at;
    }
    return stream.size();
}

// Everything the server thread and the test thread share. Standard library
// locks and a std::thread rather than Qt's, so that ThreadSanitizer sees
// every hand-over between the two threads (it cannot look inside Qt).
struct State {
    // Content, as set by the test.
    mutable std::mutex mutex;
    // Notified on each request, on server start, and when a stream ends or the server stops; Start
    // and the Wait methods sleep on it.
    mutable std::condition_variable changed;
    QByteArray file;
    QList<TestRadioServer::Song> songs;
    int metaint = 8192;
    int kbps = 128;
    TestRadioServer::Pacing pacing = TestRadioServer::Pacing::AsFastAsPossible;
    QString stationName = QStringLiteral("Test Radio");
    QString genre = QStringLiteral("Test");
    QString stationUrl = QStringLiteral("http://radio.invalid/");
    qint64 burst = 0;
    qint64 dropAfter = 16384;
    qint64 stallAfter = 16384;
    qint64 garbageSize = 65536;
    // When set, a listener joins at the position this much elapsed time puts it, rather than at
    // the start of the first song.
    std::optional<std::chrono::steady_clock::time_point> dayStart;

    // What happened.
    int requests = 0;
    QByteArray lastRequest;
    // Incremented by each stream start; a connection records only while its number is still the
    // current one.
    int streamGeneration = 0;
    // Audio bytes grouped after each announced title; audio sent before the first title counts
    // only in sentAudio.
    QList<QByteArray> perTitle;
    QStringList titles;
    qint64 sentAudio = 0;
    // Starts true, so WaitForRadioFinished returns at once when no stream has begun.
    bool streamEnded = true;

    std::thread thread;
    // Set by Stop and polled by the server thread's timer; atomic because it is read without the
    // mutex.
    std::atomic<bool> stopping = false;
    bool started = false;
    // 0 means not listening, whether not yet started, stopped, or listen failed.
    quint16 port = 0;
};

// One client connection; lives on the server thread and deletes itself when
// the socket closes.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, State *state, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_state(state)
    {
        // The socket becomes the connection's child, so the two are destroyed together.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
        // Each drained write calls Pump again, which is what drives as-fast-as-possible streaming.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { Pump(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { OnDisconnected(); });
        // The timer only runs for real-time pacing and adds bytes as the clock allows.
        connect(&m_timer, &QTimer::timeout, this, [this] { Pump(); });
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    ~Connection() override
    {
        // The socket is our child and dies after us; it must not call back
        // into a half-destroyed connection while it closes.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        // abort drops the socket at once, without waiting for unsent data.
        m_socket->abort();
    }

private:
    enum class Mode { Idle, Streaming, Stalled, Closing };

    void OnReadyRead()
    {
        // Once the head is handled, later input is read and discarded.
        if (m_mode != Mode::Idle) {
            m_socket->readAll();
            return;
        }
        m_head += m_socket->readAll();
        const auto end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > kMaxRequestHead)
                Respond("HTTP/1.0 400 Bad Request\r\n\r\n");
            return;
        }
        // Anything after the blank line, such as a request body, is ignored.
        m_head.truncate(end);
        HandleRequest();
    }

    void HandleRequest()
    {
        // The head is split on '\n' and each line trimmed, which also removes the '\r'.
        const QList<QByteArray> lines = m_head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        bool wantsMetadata = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const auto colon = line.indexOf(':');
            // Header names match without regard to case. The last icy-metadata line wins, and only
            // the exact value "1" enables metadata.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "icy-metadata")
                wantsMetadata = line.mid(colon + 1).trimmed() == "1";
        }
        QByteArray path = requestLine.value(1);
        // The query is cut off, so "/radio?x=1" is served as /radio.
        if (const auto q = path.indexOf('?'); q >= 0)
            path.truncate(q);

        std::unique_lock lock(m_state->mutex);
        ++m_state->requests;
        m_state->lastRequest = m_head;
        // Every request counts and wakes WaitForRequests, including non-GET requests and ones
        // answered with 404.
        m_state->changed.notify_all();
        if (requestLine.value(0) != "GET") {
            lock.unlock();
            NotFound();
            return;
        }
        if (path == "/file.mp3") {
            // The body is copied under the lock so the socket write can happen after unlocking.
            const QByteArray body = m_state->file;
            lock.unlock();
            Respond("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\nConnection: close\r\n\r\n",
                body);
        } else if (path == "/radio" || path == "/radio-http" || path == "/drop" || path == "/stall") {
            // A limit of -1 means the whole stream. /drop closes after dropAfter audio bytes;
            // /stall stops after stallAfter bytes but keeps the connection open.
            const qint64 limit = path == "/drop" ? m_state->dropAfter : path == "/stall" ? m_state->stallAfter : -1;
            // /radio-http answers with an HTTP/1.0 status line instead of "ICY 200 OK".
            StartStream(path == "/radio-http", wantsMetadata, limit, path == "/stall");
        } else if (path == "/garbage") {
            QByteArray body(m_state->garbageSize, Qt::Uninitialized);
            lock.unlock();
            // The fixed seed makes the garbage bytes identical on every run.
            quint32 state = 12345;
            for (char &ch : body) {
                state = state * 1664525u + 1013904223u;
                ch = char((state >> 24) % 255); // never 0xFF
            }
            Respond("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n",
                body);
        } else if (path == "/redirect" || path == "/loop") {
            const QByteArray target
                = "http://127.0.0.1:" + QByteArray::number(m_state->port) + (path == "/redirect" ? "/radio" : "/loop");
            lock.unlock();
            Respond("HTTP/1.0 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n");
        } else {
            lock.unlock();
            NotFound();
        }
    }

    void NotFound()
    {
        Respond("HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\n", "not found");
    }

    // Switching to Closing first makes later readyRead input be discarded and Pump do nothing.
    void Respond(const QByteArray &head, const QByteArray &body = {})
    {
        m_mode = Mode::Closing;
        m_socket->write(head);
        m_socket->write(body);
        m_socket->disconnectFromHost();
    }

    // Called with the content lock held.
    void StartStream(bool httpStatus, bool wantsMetadata, qint64 limit, bool stall)
    {
        State &s = *m_state;
        // Without the client's icy-metadata request, or with a negative metaint, no metadata
        // blocks are sent.
        m_metaint = wantsMetadata ? std::max(s.metaint, 0) : 0;
        m_stall = stall;
        m_pacing = s.pacing;
        // Bytes per second is kbps × 125, e.g. 128 kbps gives 16000; a kbps below 1 is treated as
        // 1.
        m_bytesPerSecond = std::max(s.kbps, 1) * 125.0;
        m_burst = s.burst;
        QList<qint64> starts;
        // Songs are concatenated, and starts keeps each song's offset for placing its
        // announcement.
        for (const TestRadioServer::Song &song : s.songs) {
            starts.append(m_stream.size());
            m_stream += song.audio;
        }
        // Where a listener joins the day, and so where its positions count from.
        qint64 join = 0;
        if (s.dayStart) {
            const double seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - *s.dayStart).count();
            // For example, 10 s after dayStart at 16000 B/s with no burst, the join is the first
            // frame start at or after byte 160000. The bytes before it are removed, and a burst
            // moves the join earlier by that many bytes.
            join = NextFrameStart(m_stream, qint64(seconds * m_bytesPerSecond) - m_burst);
            m_stream.remove(0, join);
        }
        m_limit = limit < 0 ? m_stream.size() : std::min<qint64>(limit, m_stream.size());
        if (m_metaint > 0) {
            for (qsizetype i = 0; i < s.songs.size(); ++i) {
                if (s.songs[i].audio.isEmpty())
                    continue;
                const qint64 at
                    = std::max<qint64>(0, starts[i] - join + qint64(s.songs[i].announceShift * m_bytesPerSecond));
                // Rounded up to the next multiple of metaint, and never below the first block:
                // with metaint 8192, at 10000 gives 16384 and at 0 gives 8192.
                const qint64 boundary = std::max<qint64>(m_metaint, (at + m_metaint - 1) / m_metaint * m_metaint);
                // A later song starting before the same boundary wins.
                m_announce.insert(boundary, s.songs[i].title.isNull() ? QStringLiteral("") : s.songs[i].title);
            }
        }
        // A new generation cuts off recording by any older connection still streaming and resets
        // what the test reads.
        m_generation = ++s.streamGeneration;
        s.perTitle.clear();
        s.titles.clear();
        s.sentAudio = 0;
        s.streamEnded = false;

        QByteArray head = httpStatus ? "HTTP/1.0 200 OK\r\n" : "ICY 200 OK\r\n";
        head += "icy-name: " + s.stationName.toUtf8() + "\r\n";
        head += "icy-genre: " + s.genre.toUtf8() + "\r\n";
        head += "icy-url: " + s.stationUrl.toUtf8() + "\r\n";
        head += "Content-Type: audio/mpeg\r\n";
        head += "icy-pub: 0\r\n";
        head += "icy-br: " + QByteArray::number(s.kbps) + "\r\n";
        if (m_metaint > 0)
            head += "icy-metaint: " + QByteArray::number(m_metaint) + "\r\n";
        head += "\r\n";
        m_socket->write(head);
        m_mode = Mode::Streaming;
        // The clock starts when the head is written; the real-time byte budget is measured from
        // here.
        m_clock.start();
        if (m_pacing == TestRadioServer::Pacing::RealTime)
            m_timer.start(10);
        // Queued rather than called directly because the caller still holds the std::mutex, and
        // Pump's Record locks it again.
        QMetaObject::invokeMethod(
            this, [this] { Pump(); }, Qt::QueuedConnection);
    }

    void Pump()
    {
        if (m_mode != Mode::Streaming)
            return;
        qint64 allowed = m_limit;
        if (m_pacing == TestRadioServer::Pacing::RealTime) {
            // Bytes due are the burst plus elapsed time × rate, e.g. no burst and 0.5 s at 16000
            // B/s allow 8000 bytes.
            const auto due = m_burst + qint64(m_bytesPerSecond * double(m_clock.nsecsElapsed()) / 1e9);
            allowed = std::min(allowed, due);
        }
        // Sending stops while 64 KiB or more is queued; the next bytesWritten resumes it.
        while (m_pos < allowed && m_socket->bytesToWrite() < kMaxQueued)
            SendAudio(std::min(kChunk, allowed - m_pos));
        // At the limit a stalled stream keeps its socket open and silent; otherwise it closes
        // gracefully after the queued data.
        if (m_pos >= m_limit) {
            m_timer.stop();
            if (m_stall) {
                m_mode = Mode::Stalled;
            } else {
                m_mode = Mode::Closing;
                m_socket->disconnectFromHost();
            }
        }
    }

    void SendAudio(qint64 count)
    {
        while (count > 0) {
            qint64 n = count;
            if (m_metaint > 0)
                n = std::min<qint64>(n, m_metaint - m_pos % m_metaint);
            const QByteArray audio = m_stream.mid(m_pos, n);
            m_socket->write(audio);
            m_pos += n;
            count -= n;
            Record(audio, nullptr);
            // No block after the very last byte: nothing would follow it.
            if (m_metaint > 0 && m_pos % m_metaint == 0 && m_pos < m_limit) {
                // A boundary with no announcement sends the one-zero-byte block, which starts no
                // new title.
                const auto it = m_announce.constFind(m_pos);
                const QString title = it == m_announce.cend() ? QString() : *it;
                m_socket->write(MetadataBlock(title));
                if (!title.isNull())
                    Record({}, &title);
            }
        }
    }

    void Record(const QByteArray &audio, const QString *title)
    {
        std::unique_lock lock(m_state->mutex);
        // A connection from an earlier stream leaves the counters alone.
        if (m_state->streamGeneration != m_generation)
            return;
        if (title) {
            m_state->titles.append(*title);
            m_state->perTitle.append(QByteArray());
        }
        m_state->sentAudio += audio.size();
        if (!m_state->perTitle.isEmpty())
            m_state->perTitle.last() += audio;
    }

    void OnDisconnected()
    {
        m_timer.stop();
        // Generation 0 means this connection never streamed, so it leaves streamEnded unchanged.
        if (m_generation != 0) {
            std::unique_lock lock(m_state->mutex);
            if (m_state->streamGeneration == m_generation) {
                m_state->streamEnded = true;
                m_state->changed.notify_all();
            }
        }
        m_mode = Mode::Closing;
        // Deletion is deferred because this runs inside the socket's own signal.
        deleteLater();
    }

    QTcpSocket *m_socket;
    State *m_state;
    Mode m_mode = Mode::Idle;
    QByteArray m_head;
    QTimer m_timer;
    QElapsedTimer m_clock;

    int m_generation = 0;
    QByteArray m_stream;
    QMap<qint64, QString> m_announce; // audio offset of a block -> title
    qint64 m_pos = 0;
    qint64 m_limit = 0;
    int m_metaint = 0;
    bool m_stall = false;
    TestRadioServer::Pacing m_pacing = TestRadioServer::Pacing::AsFastAsPossible;
    double m_bytesPerSecond = 16000;
    qint64 m_burst = 0;
};

} // namespace

// Impl is a State, so d.get() passes the shared state straight to RunServer.
struct TestRadioServer::Impl : State { };

TestRadioServer::TestRadioServer()
    : d(std::make_unique<Impl>())
{
}

TestRadioServer::~TestRadioServer() { Stop(); }

namespace {

// The server thread: an event loop of its own, ended by the stop flag. The
// thread is a plain std::thread that Qt adopts; nothing is posted to it from
// outside.
void RunServer(State *s)
{
    QEventLoop loop;
    QObject root; // owns the server and the connections; dies in this thread
    auto *server = new QTcpServer(&root);
    QObject::connect(server, &QTcpServer::newConnection, &root, [s, server, &root] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            new Connection(socket, s, &root);
    });
    // Port 0 lets the system choose a free port.
    const bool listening = server->listen(QHostAddress::LocalHost, 0);
    {
        std::lock_guard lock(s->mutex);
        // A port of 0 tells Start that listening failed; setting started is what releases Start's
        // wait.
        s->port = listening ? server->serverPort() : 0;
        s->started = true;
    }
    s->changed.notify_all();
    if (!listening)
        return;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [s, &loop] {
        if (s->stopping.load())
            loop.quit();
    });
    // Stop is noticed within about 5 ms; leaving exec then destroys root and every connection with
    // it.
    watch.start(5);
    loop.exec();
}

} // namespace

bool TestRadioServer::Start()
{
    // If the thread exists, whether running or ended after a failed listen, no new one is
    // launched.
    if (d->thread.joinable())
        return Port() != 0;
    d->stopping = false;
    {
        std::lock_guard lock(d->mutex);
        d->started = false;
    }
    State *state = d.get();
    d->thread = std::thread([state] { RunServer(state); });
    std::unique_lock lock(d->mutex);
    // Blocks until RunServer has published the port or 0.
    d->changed.wait(lock, [this] { return d->started; });
    return d->port != 0;
}

void TestRadioServer::Stop()
{
    if (!d->thread.joinable())
        return;
    // Leaving the loop deletes every connection, stalled ones too.
    d->stopping = true;
    d->thread.join();
    std::lock_guard lock(d->mutex);
    // Marking the stream ended wakes any WaitForRadioFinished caller after the connections are
    // gone.
    d->streamEnded = true;
    d->port = 0;
    d->changed.notify_all();
}

quint16 TestRadioServer::Port() const
{
    std::lock_guard lock(d->mutex);
    return d->port;
}

QString TestRadioServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

void TestRadioServer::SetFile(const QByteArray &mp3)
{
    std::unique_lock lock(d->mutex);
    d->file = mp3;
}

// Settings are copied when a stream starts, so changes affect only later requests.
void TestRadioServer::SetRadio(const QList<Song> &songs, int metaint, int kbps, Pacing pacing,
    const QString &stationName, const QString &genre, const QString &url)
{
    std::unique_lock lock(d->mutex);
    d->songs = songs;
    d->metaint = metaint;
    d->kbps = kbps;
    d->pacing = pacing;
    d->stationName = stationName;
    d->genre = genre;
    d->stationUrl = url;
}

void TestRadioServer::SetBurst(qint64 bytes)
{
    std::unique_lock lock(d->mutex);
    d->burst = bytes;
}

void TestRadioServer::SetDayClock(std::chrono::steady_clock::time_point dayStart)
{
    std::unique_lock lock(d->mutex);
    d->dayStart = dayStart;
}

void TestRadioServer::SetDropAfter(qint64 audioBytes)
{
    std::unique_lock lock(d->mutex);
    d->dropAfter = audioBytes;
}

void TestRadioServer::SetStallAfter(qint64 audioBytes)
{
    std::unique_lock lock(d->mutex);
    d->stallAfter = audioBytes;
}

void TestRadioServer::SetGarbageSize(qint64 bytes)
{
    std::unique_lock lock(d->mutex);
    d->garbageSize = bytes;
}

int TestRadioServer::RequestCount() const
{
    std::unique_lock lock(d->mutex);
    return d->requests;
}

QByteArray TestRadioServer::LastRequest() const
{
    std::unique_lock lock(d->mutex);
    return d->lastRequest;
}

QList<QByteArray> TestRadioServer::SentPerTitle() const
{
    std::unique_lock lock(d->mutex);
    return d->perTitle;
}

QStringList TestRadioServer::SentTitles() const
{
    std::unique_lock lock(d->mutex);
    return d->titles;
}

qint64 TestRadioServer::SentAudioBytes() const
{
    std::unique_lock lock(d->mutex);
    return d->sentAudio;
}

bool TestRadioServer::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    // Counts requests since construction; a negative timeout is treated as 0, and the result tells
    // whether the count was reached.
    return d->changed.wait_for(
        lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return d->requests >= count; });
}

bool TestRadioServer::WaitForRadioFinished(int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    // Returns true once the current stream has closed, or once the server has stopped.
    return d->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return d->streamEnded; });
}

} // namespace wc::test
