#include "EngineTestKit.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wc::test {

std::vector<float> DecodeWholeFile(const QString &path, int rate, int channels)
{
    std::vector<float> all;
    auto decoder = engine::OpenFileDecoder(path, rate, channels);
    if (!decoder)
        return all;
    std::vector<float> block(4096 * size_t(channels));
    for (;;) {
        const int n = decoder->Read(block.data(), 4096);
        if (n <= 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + qsizetype(n) * channels);
    }
    return all;
}

std::vector<float> Frames(const std::vector<float> &pcm, int channels, double fromSeconds, double seconds, int rate)
{
    const size_t total = pcm.size() / size_t(channels);
    const size_t from = std::min(total, size_t(fromSeconds * rate));
    const size_t to = std::min(total, from + size_t(seconds * rate));
    return {pcm.begin() + qsizetype(from * size_t(channels)), pcm.begin() + qsizetype(to * size_t(channels))};
}

std::vector<float> OneChannel(const std::vector<float> &pcm, int channels, int which)
{
    std::vector<float> out;
    out.reserve(pcm.size() / size_t(channels));
    for (size_t i = size_t(which); i < pcm.size(); i += size_t(channels))
        out.push_back(pcm[i]);
    return out;
}

bool MiniServer::Connection::Send(const QByteArray &bytes)
{
    if (m_tls) {
        auto *socket = static_cast<QSslSocket *>(m_tls);
        socket->write(bytes);
        while (socket->bytesToWrite() > 0) {
            if (Stopping() || !socket->waitForBytesWritten(200)) {
                if (Stopping() || socket->state() != QAbstractSocket::ConnectedState)
                    return false;
            }
        }
        return true;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool MiniServer::Connection::Idle(int ms)
{
    std::unique_lock lock(m_server->m_mutex);
    return !m_server->m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_server->m_stop; });
}

bool MiniServer::Connection::Stopping() const
{
    std::lock_guard lock(m_server->m_mutex);
    return m_server->m_stop;
}

MiniServer::MiniServer(Handler handler, QByteArray certificatePem, QByteArray keyPem)
    : m_handler(std::move(handler))
    , m_certificate(std::move(certificatePem))
    , m_key(std::move(keyPem))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listen, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread(&MiniServer::AcceptLoop, this);
}

MiniServer::~MiniServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    m_acceptor.join();
    for (std::thread &t : m_threads)
        t.join();
    ::close(m_listen);
}

QString MiniServer::Url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_certificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https")).arg(m_port).arg(path);
}

void MiniServer::AcceptLoop()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_mutex);
        m_open.push_back(fd);
        m_threads.emplace_back(&MiniServer::Serve, this, fd);
    }
}

void MiniServer::Serve(int fd)
{
    Connection connection;
    connection.m_server = this;
    connection.m_fd = fd;
    std::unique_ptr<QSslSocket> tls;
    bool ok = true;
    if (!m_certificate.isEmpty()) {
        tls = std::make_unique<QSslSocket>();
        tls->setSocketDescriptor(fd);
        tls->setLocalCertificate(QSslCertificate(m_certificate));
        tls->setPrivateKey(QSslKey(m_key, QSsl::Rsa));
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->startServerEncryption();
        ok = tls->waitForEncrypted(5000);
        connection.m_tls = tls.get();
    }
    QByteArray head;
    while (ok && !head.contains("\r\n\r\n") && !connection.Stopping()) {
        if (tls) {
            if (!tls->waitForReadyRead(100) && tls->state() != QAbstractSocket::ConnectedState)
                ok = false;
            head += tls->readAll();
        } else {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                ok = false;
            else
                head.append(buffer, n);
        }
    }
    if (ok && !connection.Stopping()) {
        connection.request = head.left(head.indexOf("\r\n\r\n"));
        m_handler(connection);
    }
    if (tls) {
        tls->disconnectFromHost();
        if (tls->state() != QAbstractSocket::UnconnectedState)
            tls->waitForDisconnected(1000);
        tls.reset();
    }
    std::lock_guard lock(m_mutex);
    std::erase(m_open, fd);
    ::close(fd);
}

bool MakeSelfSignedCertificate(QByteArray &certificatePem, QByteArray &keyPem)
{
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return false;
    QFile cert(dir.filePath(QStringLiteral("cert.pem")));
    QFile key(dir.filePath(QStringLiteral("key.pem")));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    certificatePem = cert.readAll();
    keyPem = key.readAll();
    return !certificatePem.isEmpty() && !keyPem.isEmpty();
}

quint16 ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd); // bound but never listening: gone, and the port refuses
    return ntohs(address.sin_port);
}

} // namespace wc::test
