// What a stream server answers decides everything the stream reader does:
// the status line and header fields, redirects, chunked framing, ICY
// metadata and the audio. Each input is the whole answer of a server on
// 127.0.0.1, read through the reader's own socket code on its own thread.
// The reader must hand on exactly the audio and the metadata the parsing
// pieces find in the answer when it is taken in one piece, however the
// network cuts it up, and it must accept exactly the answers they accept.
// The pieces are checked on their own first: fed in pieces they give what
// they give fed whole.
#include "recorder/engine/HttpStream.h"
#include "recorder/engine/IcyProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace wc::engine;

// The reader never reads more of a head than this (and one byte).
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr int kPatienceMs = 5000;

// Answers every connection with the current answer: reads the request head,
// writes the answer, closes its side and waits for the reader to close its
// own. Its thread runs as long as the process.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    quint16 Port() const { return m_port; }

    void SetAnswer(const QByteArray &answer)
    {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
    }

private:
    static bool Wait(int fd)
    {
        pollfd poll {fd, POLLIN, 0};
        return ::poll(&poll, 1, kPatienceMs) > 0;
    }

    void Serve()
    {
        for (;;) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                std::abort();
            }
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n") && Wait(client)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            QByteArray answer;
            {
                std::lock_guard lock(m_mutex);
                answer = m_answer;
            }
            for (qsizetype sent = 0; sent < answer.size();) {
                const ssize_t n = ::send(client, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::shutdown(client, SHUT_WR);
            while (Wait(client) && ::read(client, buffer, sizeof buffer) > 0) { }
            ::close(client);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    QByteArray m_answer;
};

// What the answer holds, taken in one piece.
struct Expected {
    bool elsewhere = false; // a redirect that would leave this machine
    bool accepted = false;
    qint64 metaInt = 0;
    qint64 contentLength = -1;
    bool chunked = false;
    // Broken chunked framing ends the stream inside the piece it is found
    // in; what came before it depends on how the network cut the answer.
    bool exact = true;
    QByteArray audio;
    QStringList metadata;
};

Expected Expect(const QByteArray &answer, const QUrl &url)
{
    Expected expected;
    const int end = ResponseHead::FindEnd(answer);
    ResponseHead head;
    if (end < 0 || end > kMaxHeadBytes + 1 || !ResponseHead::Parse(answer.left(end), head))
        return expected;
    if (head.status >= 300 && head.status < 400 && head.hasField("Location")) {
        // Back to the same server it ends as too many redirects.
        const QUrl next = url.resolved(QUrl::fromEncoded(head.field("Location")));
        const QString scheme = next.scheme().toLower();
        expected.elsewhere = (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && (next.host() != url.host() || next.port(scheme == QLatin1String("https") ? 443 : 80) != url.port());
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
    if (expected.contentLength >= 0 && body.size() > expected.contentLength)
        body.truncate(qsizetype(expected.contentLength));
    if (expected.chunked) {
        QByteArray unchunked;
        ChunkedDecoder decoder;
        expected.exact = decoder.Feed(body.constData(), body.size(), unchunked);
        body = unchunked;
    }
    IcyMetadataSplitter splitter(expected.metaInt);
    splitter.Feed(
        body.constData(), body.size(), [&](const char *data, qint64 size) { expected.audio.append(data, size); },
        [&](const QByteArray &block) { expected.metadata.append(DecodeStationText(block)); });
    return expected;
}

// The parsing pieces on their own.
void CheckPieces(const QByteArray &answer)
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

bool StartsWith(const QStringList &list, const QStringList &start)
{
    return start.size() <= list.size() && list.mid(0, start.size()) == start;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static LoopbackServer *server = new LoopbackServer;
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckPieces(answer);

    const QUrl url(QStringLiteral("http://127.0.0.1:%1/stream").arg(server->Port()));
    const Expected expected = Expect(answer, url);
    if (expected.elsewhere)
        return 0;
    server->SetAnswer(answer);

    std::mutex mutex;
    QByteArray raw;
    bool rawEnded = false;
    QStringList metadata;
    NetCallbacks callbacks;
    callbacks.rawBytes = [&](const char *bytes, qint64 count) {
        std::lock_guard lock(mutex);
        if (!bytes && count == 0)
            rawEnded = true;
        else if (rawEnded || count <= 0)
            std::abort(); // nothing after the end, no empty runs
        else
            raw.append(bytes, count);
    };
    callbacks.metadata = [&](const QString &text) {
        std::lock_guard lock(mutex);
        metadata.append(text);
    };
    NetOptions options;
    options.connectTimeoutMs = kPatienceMs;
    options.stallTimeoutMs = kPatienceMs;
    options.openTimeoutMs = 2 * kPatienceMs;

    QByteArray audio;
    {
        HttpStream stream(url, options, callbacks);
        const bool started = stream.Start();
        if (started != expected.accepted)
            std::abort();
        if (started) {
            const HttpStreamInfo &info = stream.Info();
            if (info.metaInt != expected.metaInt || info.chunked != expected.chunked
                || info.contentLength != expected.contentLength)
                std::abort();
            uint8_t buffer[4096];
            for (int n; (n = stream.ReadBytes(buffer, int(sizeof buffer))) > 0;)
                audio.append(reinterpret_cast<const char *>(buffer), n);
        }
    }

    std::lock_guard lock(mutex);
    if (audio != raw || rawEnded != expected.accepted)
        std::abort();
    if (expected.exact ? (audio != expected.audio || metadata != expected.metadata)
                       : (!expected.audio.startsWith(audio) || !StartsWith(expected.metadata, metadata)))
        std::abort();
    return 0;
}
