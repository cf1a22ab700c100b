// What a stream server answers decides everything the stream reader does:
// the status line and header fields, redirects, chunked framing, ICY
// metadata and the audio. Each input is the whole answer of a server on
// 127.0.0.1, read through the reader's own socket code on its own thread.
// The reader must hand on exactly the audio and the metadata the parsing
// pieces find in the answer when it is taken in one piece, however the
// network cuts it up, and it must accept exactly the answers they accept.
// A socket, a thread and a leak check for each input make this the slow
// one of the two HTTP targets; http_stream_fuzz tries the same answers on
// the reader's decisions in memory, many times faster.
#include "recorder/engine/HttpStream.h"
#include "recorder/engine/IcyProtocol.h"

#include "HttpAnswerOracle.h"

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
using namespace http_answer;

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
    CheckDelivered(expected, audio, metadata);
    return 0;
}
