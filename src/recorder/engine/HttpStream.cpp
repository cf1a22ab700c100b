#include "recorder/engine/HttpStream.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/eventfd.h>
#include <unistd.h>

namespace wc::engine {

namespace {

constexpr int kMaxRedirects = 5;
constexpr qint64 kReadPiece = 64 * 1024;
// The worker waits for room below this, and is woken once a quarter of the
// ring (at least this much) is free again: fewer, larger reads.
constexpr qint64 kMinRoom = 4096;
constexpr qint64 kMinRingBytes = 256 * 1024;
// The reader's own deadline is a little longer than the worker's stall
// timer, which normally reports a stall first with the better reason.
constexpr int kReaderGraceMs = 3000;
constexpr int kWaitSliceMs = 200;

// Text that goes from one thread to another is copied, not shared: the
// reference count of a shared string would be dropped on both threads, and
// the last drop may happen inside Qt, where ThreadSanitizer cannot see the
// ordering and reports a race that is none.
QString DeepCopy(const QString &text) { return QString(text.constData(), text.size()); }

QByteArray UserAgent() { return QByteArrayLiteral("Wavecatchery.FM/" WC_VERSION_STRING); }

} // namespace

// The network side of an HttpStream: lives on the network thread and is
// driven by its event loop, so that aborting, timeouts and backpressure are
// all just events.
class HttpWorker {
public:
    explicit HttpWorker(HttpStream &stream)
        : m_stream(stream)
        , m_options(stream.m_options)
    {
        m_timeout.setSingleShot(true);
        QObject::connect(&m_timeout, &QTimer::timeout, &m_context, [this] { OnTimeout(); });
    }
    ~HttpWorker() { DropSocket(); }

    QObject *Context() { return &m_context; }
    std::function<void()> onDone;

    void Begin() { Connect(m_stream.m_url); }
    void Abort() { Finish(EngineError::Handle, QStringLiteral("stopped")); }
    void Resume()
    {
        if (m_phase == Phase::Body)
            PumpBody();
    }

private:
    enum class Phase { Connecting, Head, Body, Done };

    void Connect(const QUrl &url)
    {
        DropSocket();
        m_url = url;
        m_phase = Phase::Connecting;
        m_head.clear();
        const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (url.host().isEmpty()) {
            Finish(EngineError::Network, QStringLiteral("no host in %1").arg(url.toDisplayString()));
            return;
        }
        if (tls) {
            if (!QSslSocket::supportsSsl()) {
                Finish(EngineError::Network, QStringLiteral("no TLS library for %1").arg(url.toDisplayString()));
                return;
            }
            auto *socket = new QSslSocket(&m_context);
            if (!m_options.verifyTls)
                socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            m_socket = socket;
            QObject::connect(socket, &QSslSocket::encrypted, &m_context, [this] { OnConnected(); });
        } else {
            m_socket = new QTcpSocket(&m_context);
            QObject::connect(m_socket, &QTcpSocket::connected, &m_context, [this] { OnConnected(); });
        }
        // A bounded socket buffer is what lets a full ring slow the server
        // down instead of piling the stream up in memory.
        m_socket->setReadBufferSize(kReadPiece);
        QObject::connect(m_socket, &QTcpSocket::readyRead, &m_context, [this] { OnReadable(); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, &m_context, [this] { OnClosed(); });
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, &m_context,
            [this](QAbstractSocket::SocketError error) { OnError(error); });
        m_timeout.start(m_options.connectTimeoutMs);
        if (tls)
            static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(url.host(), port);
        else
            m_socket->connectToHost(url.host(), port);
    }

    void OnConnected()
    {
        if (m_phase != Phase::Connecting)
            return;
        m_phase = Phase::Head;
        m_timeout.start(m_options.connectTimeoutMs);
        QByteArray path = m_url.path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty())
            path = "/";
        if (m_url.hasQuery())
            path += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        const bool tls = m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        if (m_url.port() > 0 && m_url.port() != (tls ? 443 : 80))
            host += ':' + QByteArray::number(m_url.port());
        // HTTP/1.0 keeps servers from chunking and from keeping the
        // connection open; "Icy-MetaData: 1" asks for the title announcements.
        QByteArray request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: " + UserAgent()
            + "\r\nAccept: */*\r\nIcy-MetaData: 1\r\nConnection: close\r\n";
        if (!m_url.userName().isEmpty()) {
            const QByteArray credentials
                = (m_url.userName(QUrl::FullyDecoded) + QLatin1Char(':') + m_url.password(QUrl::FullyDecoded)).toUtf8();
            request += "Authorization: Basic " + credentials.toBase64() + "\r\n";
        }
        request += "\r\n";
        m_socket->write(request);
    }

    void OnReadable()
    {
        if (m_phase == Phase::Head)
            ReadHead();
        else if (m_phase == Phase::Body)
            PumpBody();
    }

    void ReadHead()
    {
        m_head += m_socket->read(StreamAnswer::MaxHeadBytes - m_head.size() + 1);
        const StreamAnswer::Verdict verdict = StreamAnswer::JudgeHead(m_head, m_url);
        switch (verdict.kind) {
        case StreamAnswer::Verdict::Kind::Incomplete: return;
        case StreamAnswer::Verdict::Kind::Refused: Finish(verdict.error, verdict.detail); return;
        case StreamAnswer::Verdict::Kind::Redirected:
            if (++m_redirects > kMaxRedirects)
                Finish(EngineError::Network, QStringLiteral("too many redirects"));
            else if (!StreamAnswer::Followable(verdict.location))
                Finish(
                    EngineError::Network, QStringLiteral("redirected to %1").arg(verdict.location.toDisplayString()));
            else
                Connect(verdict.location);
            return;
        case StreamAnswer::Verdict::Kind::Accepted: Accept(verdict.head, m_head.mid(verdict.bodyStart)); return;
        }
    }

    void Accept(const ResponseHead &head, const QByteArray &bodyStart)
    {
        HttpStreamInfo info = StreamAnswer::InfoOf(head, m_url);
        m_body.emplace(info);
        m_pending = bodyStart;
        m_phase = Phase::Body;
        m_bodyStarted = true;
        // Room for twice the prebuffer at the announced (or a generous) bit
        // rate; the decoder grows it later if the stream needs more.
        const qint64 kbps = qMax(info.icyBitRate, 128);
        const qint64 capacity = qMax(kMinRingBytes, 2 * qint64(m_options.bufferMs) * kbps / 8);
        m_stream.HeadAccepted(std::move(info), capacity);
        m_lastData = std::chrono::steady_clock::now();
        m_timeout.start(m_options.stallTimeoutMs);
        PumpBody();
    }

    void PumpBody()
    {
        while (m_phase == Phase::Body) {
            const qint64 room = m_stream.RingFree();
            if (room < kMinRoom && m_stream.WaitForSpace(kMinRoom)) {
                m_timeout.stop(); // a full buffer is no stall of the server
                return;
            }
            const qint64 want = m_body->Wanted(std::min(room, kReadPiece));
            if (want <= 0)
                break;
            qint64 got = 0;
            if (!m_pending.isEmpty()) {
                got = std::min<qint64>(want, m_pending.size());
                m_piece = m_pending.left(got);
                m_pending.remove(0, got);
            } else if (m_socket && m_socket->bytesAvailable() > 0) {
                m_piece.resize(want);
                got = m_socket->read(m_piece.data(), want);
                if (got <= 0)
                    break;
                m_piece.truncate(got);
            } else {
                break;
            }
            m_lastData = std::chrono::steady_clock::now();
            if (!Deliver(m_piece))
                return;
        }
        if (m_phase != Phase::Body)
            return;
        if (!m_timeout.isActive()) {
            m_lastData = std::chrono::steady_clock::now(); // waiting for room was no stall
            m_timeout.start(m_options.stallTimeoutMs);
        }
        if (m_body->Complete()) {
            Finish(EngineError::Ok, {});
            return;
        }
        const bool drained = m_pending.isEmpty() && (!m_socket || m_socket->bytesAvailable() == 0);
        if (m_closed && drained) {
            // A file without a length ends when the server closes; anything
            // that promised more, or a radio stream, was cut off.
            if (m_body->EndsWhenClosed())
                Finish(EngineError::Ok, {});
            else
                Finish(EngineError::Network, QStringLiteral("the connection was lost"));
        }
    }

    // One piece of body: unchunk, split off the metadata, hand on the audio.
    bool Deliver(const QByteArray &piece)
    {
        const NetCallbacks &callbacks = m_stream.m_callbacks;
        const bool ok = m_body->Feed(
            piece.constData(), piece.size(),
            [&](const char *data, qint64 size) {
                if (callbacks.rawBytes)
                    callbacks.rawBytes(data, size);
                m_stream.PushAudio(data, size);
            },
            [&](const QByteArray &block) { m_stream.PublishMetadata(DecodeStationText(block)); });
        if (!ok)
            Finish(EngineError::Network, QStringLiteral("broken chunked transfer"));
        return ok;
    }

    void OnClosed()
    {
        m_closed = true;
        if (m_phase == Phase::Connecting || m_phase == Phase::Head)
            Finish(EngineError::Network, QStringLiteral("the server closed the connection without answering"));
        else if (m_phase == Phase::Body)
            PumpBody();
    }

    void OnError(QAbstractSocket::SocketError error)
    {
        if (m_phase == Phase::Body) {
            // Whatever broke, the socket is done; PumpBody decides whether
            // that was the end or a loss.
            if (error != QAbstractSocket::RemoteHostClosedError && !m_closed)
                m_brokenDetail = m_socket->errorString();
            m_closed = true;
            PumpBody();
            return;
        }
        if (m_phase == Phase::Done)
            return;
        Finish(EngineError::Network, QStringLiteral("%1: %2").arg(m_url.host(), m_socket->errorString()));
    }

    void OnTimeout()
    {
        switch (m_phase) {
        case Phase::Connecting:
            Finish(EngineError::Timeout, QStringLiteral("no connection to %1").arg(m_url.host()));
            break;
        case Phase::Head: Finish(EngineError::Timeout, QStringLiteral("%1 does not answer").arg(m_url.host())); break;
        case Phase::Body: {
            // Rearming the timer for every piece would cost more than the
            // piece itself; it runs out once, and looks when data last came.
            const auto quiet = std::chrono::steady_clock::now() - m_lastData;
            const auto limit = std::chrono::milliseconds(m_options.stallTimeoutMs);
            if (quiet < limit)
                m_timeout.start(int(std::chrono::duration_cast<std::chrono::milliseconds>(limit - quiet).count()) + 1);
            else
                Finish(EngineError::Timeout, QStringLiteral("the stream stalled"));
            break;
        }
        case Phase::Done: break;
        }
    }

    void DropSocket()
    {
        if (!m_socket)
            return;
        QObject::disconnect(m_socket, nullptr, &m_context, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
        m_closed = false;
    }

    void Finish(EngineError error, QString detail)
    {
        if (m_phase == Phase::Done)
            return;
        m_phase = Phase::Done;
        m_timeout.stop();
        DropSocket();
        if (error == EngineError::Network && !m_brokenDetail.isEmpty())
            detail += QStringLiteral(" (%1)").arg(m_brokenDetail);
        m_stream.Ended(error, detail);
        if (m_bodyStarted && m_stream.m_callbacks.rawBytes)
            m_stream.m_callbacks.rawBytes(nullptr, 0);
        if (onDone)
            onDone();
    }

    HttpStream &m_stream;
    const NetOptions m_options;
    QObject m_context;
    QTimer m_timeout {&m_context};
    QTcpSocket *m_socket = nullptr;
    QUrl m_url;
    Phase m_phase = Phase::Connecting;
    int m_redirects = 0;
    QByteArray m_head;
    // What the body phase needs of the head; the head itself goes to the
    // stream, so that no Qt data is shared between the threads.
    std::optional<StreamAnswer> m_body;
    QByteArray m_pending; // body bytes that came with the head
    QByteArray m_piece;
    std::chrono::steady_clock::time_point m_lastData;
    bool m_bodyStarted = false;
    bool m_closed = false;
    QString m_brokenDetail;
};

HttpStream::HttpStream(const QUrl &url, const NetOptions &options, const NetCallbacks &callbacks)
    : m_url(url)
    , m_options(options)
    , m_callbacks(callbacks)
    , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

HttpStream::~HttpStream()
{
    Abort();
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool HttpStream::Start()
{
    if (m_wakeFd < 0) {
        SetLastError(EngineError::Unknown, QStringLiteral("no event descriptor for the network thread"));
        return false;
    }
    m_thread = std::thread([this] { RunThread(); });
    // The worker keeps to its own timeouts; this bound only guards against a
    // worker that got stuck for some other reason.
    auto limit
        = Clock::now() + std::chrono::milliseconds(qint64(m_options.connectTimeoutMs) * 2 * (kMaxRedirects + 1) + 5000);
    // Redirects and the response head together must fit the opening's time.
    if (m_options.openTimeoutMs > 0)
        limit = std::min(limit, Clock::now() + std::chrono::milliseconds(m_options.openTimeoutMs));
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_until(lock, limit, [this] { return m_headState != HeadState::Pending || m_aborted; })) {
        lock.unlock();
        Abort();
        SetLastError(EngineError::Timeout, QStringLiteral("no answer from %1").arg(m_url.host()));
        return false;
    }
    if (m_headState == HeadState::Accepted && !m_aborted)
        return true;
    const EngineError error = m_aborted && m_headState != HeadState::Failed ? EngineError::Handle : m_endError;
    const QString detail = DeepCopy(m_endDetail);
    lock.unlock();
    SetLastError(error, detail);
    return false;
}

// The network thread: an event loop of its own. Other threads reach it only
// through the shared state and a poke on the event descriptor, never by
// posting Qt events, so that every hand-over goes through our own locks.
void HttpStream::RunThread()
{
    HttpWorker worker(*this);
    QEventLoop loop;
    worker.onDone = [&loop] { loop.quit(); };
    QSocketNotifier poke(qintptr(m_wakeFd), QSocketNotifier::Read);
    const auto handleRequests = [this, &worker] {
        quint64 count;
        while (::read(m_wakeFd, &count, sizeof count) > 0) { }
        bool aborted, resume;
        {
            std::lock_guard lock(m_mutex);
            aborted = m_aborted;
            resume = m_resumeRequested;
            m_resumeRequested = false;
        }
        if (aborted)
            worker.Abort();
        else if (resume)
            worker.Resume();
    };
    QObject::connect(&poke, &QSocketNotifier::activated, worker.Context(), handleRequests);
    // Begin inside the loop, so that a failure at once still ends it.
    QTimer::singleShot(0, worker.Context(), [this, &worker] {
        bool aborted;
        {
            std::lock_guard lock(m_mutex);
            aborted = m_aborted;
        }
        if (aborted)
            worker.Abort();
        else
            worker.Begin();
    });
    loop.exec();
}

void HttpStream::Poke()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void HttpStream::HeadAccepted(HttpStreamInfo info, qint64 ringCapacity)
{
    std::lock_guard lock(m_mutex);
    m_info = std::move(info);
    RingResize(ringCapacity);
    m_lastArrival = Clock::now();
    m_headState = HeadState::Accepted;
    m_changed.notify_all();
}

void HttpStream::Ended(EngineError error, const QString &detail)
{
    std::lock_guard lock(m_mutex);
    if (m_headState == HeadState::Pending)
        m_headState = HeadState::Failed;
    if (!m_ended) {
        m_ended = true;
        m_endError = error;
        m_endDetail = DeepCopy(detail);
    }
    m_changed.notify_all();
}

qint64 HttpStream::RingFree() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_ring.size()) - m_ringFill;
}

bool HttpStream::WaitForSpace(qint64 wanted)
{
    std::lock_guard lock(m_mutex);
    if (qint64(m_ring.size()) - m_ringFill >= wanted)
        return false;
    m_workerWaiting = true;
    // A reader waiting to fill the prebuffer would never make room: the
    // buffer is as full as it gets, so let it start.
    m_buffering = false;
    m_changed.notify_all();
    return true;
}

void HttpStream::PushAudio(const char *data, qint64 size)
{
    std::lock_guard lock(m_mutex);
    if (qint64(m_ring.size()) - m_ringFill < size)
        RingResize(m_ringFill + size); // only when metadata bookkeeping was off; keep every byte
    RingWrite(data, size);
    m_lastArrival = Clock::now();
    m_changed.notify_all();
}

void HttpStream::PublishMetadata(const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        m_metadata = DeepCopy(text);
    }
    if (m_callbacks.metadata)
        m_callbacks.metadata(text);
    std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener(text);
}

void HttpStream::SetMetadataListener(std::function<void(const QString &)> listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
}

QString HttpStream::CurrentMetadata() const
{
    std::lock_guard lock(m_mutex);
    return DeepCopy(m_metadata);
}

void HttpStream::Abort()
{
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        m_changed.notify_all();
    }
    Poke();
}

void HttpStream::EnablePrebuffer(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    // The ring must hold the prebuffer with room to spare, or the network
    // side would stop before the reader may start.
    if (qint64(m_ring.size()) < 2 * bytes)
        RingResize(2 * bytes);
    m_prebuffer = qMax<qint64>(1, bytes);
    m_buffering = true;
}

bool HttpStream::Failure(EngineError &error, QString &detail) const
{
    std::lock_guard lock(m_mutex);
    if (m_aborted) {
        error = EngineError::Handle;
        detail = QStringLiteral("stopped");
        return true;
    }
    if (m_ended && m_endError != EngineError::Ok && m_ringFill == 0) {
        error = m_endError;
        detail = DeepCopy(m_endDetail);
        return true;
    }
    return false;
}

// Waits, under `lock`, until there is something to read or nothing more
// will come. While buffering, "something" means the whole prebuffer.
void HttpStream::WaitReadable(std::unique_lock<std::mutex> &lock)
{
    for (;;) {
        if (m_aborted || m_ended)
            return;
        if (m_buffering && m_ringFill >= m_prebuffer)
            m_buffering = false;
        if (!m_buffering && m_ringFill > 0)
            return;
        if (m_prebuffer > 0)
            m_buffering = true; // ran dry: wait for the prebuffer again
        const auto now = Clock::now();
        const auto deadline = m_lastArrival + std::chrono::milliseconds(m_options.stallTimeoutMs + kReaderGraceMs);
        if (!m_workerWaiting && now >= deadline) {
            m_ended = true;
            m_endError = EngineError::Timeout;
            m_endDetail = QStringLiteral("the stream stalled");
            return;
        }
        m_changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(kWaitSliceMs)));
    }
}

void HttpStream::WaitUntilBuffered()
{
    std::unique_lock lock(m_mutex);
    if (m_buffering)
        WaitReadable(lock);
}

int HttpStream::ReadBytes(uint8_t *buffer, int size)
{
    std::unique_lock lock(m_mutex);
    WaitReadable(lock);
    if (m_aborted)
        return AVERROR_EXIT;
    if (m_ringFill == 0)
        return m_endError == EngineError::Ok ? AVERROR_EOF : AVERROR(EIO);
    const int n = int(RingRead(buffer, size));
    const qint64 room = qint64(m_ring.size()) - m_ringFill;
    const bool wake = m_workerWaiting && room >= std::max<qint64>(kMinRoom, qint64(m_ring.size()) / 4);
    if (wake) {
        m_workerWaiting = false;
        m_resumeRequested = true;
    }
    lock.unlock();
    if (wake)
        Poke();
    return n;
}

void HttpStream::RingResize(qint64 capacity)
{
    if (capacity <= qint64(m_ring.size()))
        return;
    std::vector<char> bigger(static_cast<size_t>(capacity));
    const qint64 fill = m_ringFill;
    RingRead(reinterpret_cast<uint8_t *>(bigger.data()), fill);
    m_ring.swap(bigger);
    m_ringStart = 0;
    m_ringFill = fill;
}

qint64 HttpStream::RingRead(uint8_t *out, qint64 size)
{
    const qint64 n = std::min(size, m_ringFill);
    if (n <= 0)
        return 0;
    const qint64 capacity = qint64(m_ring.size());
    const qint64 first = std::min(n, capacity - m_ringStart);
    std::memcpy(out, m_ring.data() + m_ringStart, size_t(first));
    std::memcpy(out + first, m_ring.data(), size_t(n - first));
    m_ringStart = (m_ringStart + n) % capacity;
    m_ringFill -= n;
    return n;
}

void HttpStream::RingWrite(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    const qint64 capacity = qint64(m_ring.size());
    const qint64 end = (m_ringStart + m_ringFill) % capacity;
    const qint64 first = std::min(size, capacity - end);
    std::memcpy(m_ring.data() + end, data, size_t(first));
    std::memcpy(m_ring.data(), data + first, size_t(size - first));
    m_ringFill += size;
}

} // namespace wc::engine
