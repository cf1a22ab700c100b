/*
 * Helpers shared by the engine tests. They decode whole files to interleaved floats and cut them
 * into frame ranges. MiniServer is a loopback HTTP server that hands each request head to a
 * handler on its own thread. Other helpers run programs through posix_spawnp with redirected
 * standard streams, re-run the current test in a child process, build MP3s with lame, serve files
 * over TLS with openssl s_server, and find a port that refuses connections. MiniServer's acceptor
 * and connection threads share m_mutex, m_stop and m_open. Its destructor sets m_stop and shuts
 * down the open sockets before joining the threads.
 */
#include "EngineTestKit.h"

#include "support/Signals.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace wc::test {

// Reads 4096-frame blocks until Read returns 0 or less. A file that cannot be opened gives an
// empty vector.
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
        // Only n frames of the block are valid, which is n × channels samples.
        all.insert(all.end(), block.begin(), block.begin() + qsizetype(n) * channels);
    }
    return all;
}

std::vector<float> Frames(const std::vector<float> &pcm, int channels, double fromSeconds, double seconds, int rate)
{
    const size_t total = pcm.size() / size_t(channels);
    // Start and end are clamped to the signal, so a range past its end comes back shorter or
    // empty. 1.0 s from 1.0 s at 44100 Hz gives frames 44100..88200.
    const size_t from = std::min(total, size_t(fromSeconds * rate));
    const size_t to = std::min(total, from + size_t(seconds * rate));
    return {pcm.begin() + qsizetype(from * size_t(channels)), pcm.begin() + qsizetype(to * size_t(channels))};
}

std::vector<float> OneChannel(const std::vector<float> &pcm, int channels, int which)
{
    std::vector<float> out;
    out.reserve(pcm.size() / size_t(channels));
    // Takes every channels-th sample, starting at offset which.
    for (size_t i = size_t(which); i < pcm.size(); i += size_t(channels))
        out.push_back(pcm[i]);
    return out;
}

bool MiniServer::Connection::Send(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. Partial
        // sends are continued until every byte is out.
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
    // Returns true if the whole wait passed without the server stopping, and false as soon as it
    // stops. The destructor's notify_all wakes it early.
    return !m_server->m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_server->m_stop; });
}

bool MiniServer::Connection::Stopping() const
{
    std::lock_guard lock(m_server->m_mutex);
    return m_server->m_stop;
}

MiniServer::MiniServer(Handler handler)
    : m_handler(std::move(handler))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zero initialisation leaves sin_port 0, so bind picks a free loopback port; getsockname
    // reads it back into m_port.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listen, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The acceptor starts last, once m_listen and m_port are set.
    m_acceptor = std::thread(&MiniServer::AcceptLoop, this);
}

MiniServer::~MiniServer()
{
    {
        std::lock_guard lock(m_mutex);
        // Shutting down the open sockets wakes handler threads blocked in recv or send. This is
        // done under the lock, so Serve cannot close one of them at the same time.
        m_stop = true;
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    // The acceptor is joined before the connection threads, so m_threads no longer grows while
    // they are being joined.
    m_acceptor.join();
    for (std::thread &t : m_threads)
        t.join();
    ::close(m_listen);
}

QString MiniServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void MiniServer::AcceptLoop()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // m_stop is checked at least every 50 ms, the poll timeout.
            if (m_stop)
                return;
        }
        pollfd p {m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_mutex);
        // Recorded under the lock, so the destructor sees every open socket and every thread.
        m_open.push_back(fd);
        m_threads.emplace_back(&MiniServer::Serve, this, fd);
    }
}

void MiniServer::Serve(int fd)
{
    Connection connection;
    connection.m_server = this;
    connection.m_fd = fd;
    QByteArray head;
    bool ok = true;
    // Reads until the blank line that ends the request head, polling in 100 ms steps so a stopping
    // server is noticed. End of file or an error ends the loop with ok false.
    while (ok && !head.contains("\r\n\r\n") && !connection.Stopping()) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            ok = false;
        else
            head.append(buffer, n);
    }
    if (ok && !connection.Stopping()) {
        // The handler gets the head without its closing blank line; any bytes after it are
        // dropped.
        connection.request = head.left(head.indexOf("\r\n\r\n"));
        m_handler(connection);
    }
    std::lock_guard lock(m_mutex);
    // Removed from m_open before it is closed, so the destructor never shuts down a descriptor
    // number that has already been reused.
    std::erase(m_open, fd);
    ::close(fd);
}

namespace {

std::vector<QByteArray> ArgumentBytes(const QString &program, const QStringList &arguments)
{
    // The program name uses the file name encoding and the arguments the local 8-bit encoding.
    // argv[0] is the program itself.
    std::vector<QByteArray> bytes {QFile::encodeName(program)};
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    return bytes;
}

pid_t Spawn(const QString &program, const QStringList &arguments, const QString &inputFile, const QString &outputFile,
    const QString &workingFolder)
{
    std::vector<QByteArray> bytes = ArgumentBytes(program, arguments);
    std::vector<char *> argv;
    // argv points into bytes, which must stay alive until posix_spawnp returns.
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray in = inputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(inputFile);
    const QByteArray out = outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(outputFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads from inputFile and standard output goes to outputFile, created or
    // truncated. Standard error is discarded. An empty name means /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Relative paths in the arguments are meant from the working folder.
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = -1;
    // posix_spawnp searches PATH for a name without a slash. A failed spawn gives -1.
    const int rc = posix_spawnp(&pid, bytes[0].constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

int RunProgram(const QString &program, const QStringList &arguments, const QString &inputFile,
    const QString &outputFile, const QString &workingFolder)
{
    const pid_t pid = Spawn(program, arguments, inputFile, outputFile, workingFolder);
    if (pid < 0)
        return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it. A program killed by a signal gives -1, the
    // same as one that could not start.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
constexpr char kAloneVariable[] = "WC_TEST_RUNNING_ALONE";
} // namespace

// Re-runs only the current test in a child copy of this executable, with the given NAME=value
// variables and WC_TEST_RUNNING_ALONE set. Returns whether the child exited with 0, printing its
// output if not. Outside a test it returns false.
bool RunCurrentTestAlone(const QStringList &environment)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return false;
    QStringList added = environment;
    added << QStringLiteral("%1=1").arg(QLatin1String(kAloneVariable));
    // The child inherits them; this process gets back what it had (HOME, say).
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> before;
    for (const QString &variable : added) {
        // Each variable's earlier value, or its absence, is recorded before it is set. The new
        // value is everything after the first '='.
        const QByteArray name = variable.section(QLatin1Char('='), 0, 0).toUtf8();
        before.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, variable.section(QLatin1Char('='), 1).toUtf8());
    }
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("output.txt"));
    const int code = RunProgram(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))},
        {}, output);
    // Restored after the child ends, so this process keeps its own environment.
    for (const auto &[name, value] : before) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    if (code != 0) {
        QFile file(output);
        if (file.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", file.readAll().constData());
    }
    return code == 0;
}

// True inside the child started by RunCurrentTestAlone.
bool RunningAlone() { return qEnvironmentVariableIsSet(kAloneVariable); }

bool LibraryMapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Matches '/' followed by name anywhere in the mapped file paths.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains('/' + name);
}

QByteArray Mp3(const std::vector<float> &pcm, int rate, int channels, int kbps)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("in.raw"));
    const QString mp3 = dir.filePath(QStringLiteral("out.mp3"));
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // lame reads raw 16-bit little-endian samples. The rate in kHz (44100 becomes 44.1) is given
    // as both input and resample rate, so no rate conversion happens.
    file.write(ToS16le(pcm));
    file.close();
    const QString khz = QString::number(rate / 1000.0);
    const int code = RunProgram(QStringLiteral("lame"),
        {QStringLiteral("-r"), QStringLiteral("--bitwidth"), QStringLiteral("16"), QStringLiteral("-s"), khz,
            QStringLiteral("--resample"), khz, QStringLiteral("-m"),
            channels == 2 ? QStringLiteral("j") : QStringLiteral("m"), QStringLiteral("-b"), QString::number(kbps),
            QStringLiteral("--cbr"), QStringLiteral("-t"), QStringLiteral("--quiet"), raw, mp3});
    QFile out(mp3);
    // Any failure gives an empty array.
    if (code != 0 || !out.open(QIODevice::ReadOnly))
        return {};
    return out.readAll();
}

TlsFileServer::TlsFileServer(const QString &folder)
{
    // Creates a self-signed certificate and key. The relative file names land in folder because
    // the program runs with folder as its working directory.
    const int made = RunProgram(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), QStringLiteral("key.pem"),
            QStringLiteral("-out"), QStringLiteral("cert.pem")},
        {}, {}, folder);
    if (made != 0)
        return;
    const quint16 port = ClosedPort();
    m_pid = Spawn(QStringLiteral("openssl"),
        {QStringLiteral("s_server"), QStringLiteral("-quiet"), QStringLiteral("-WWW"), QStringLiteral("-accept"),
            QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"), QStringLiteral("cert.pem"),
            QStringLiteral("-key"), QStringLiteral("key.pem")},
        {}, {}, folder);
    if (m_pid < 0)
        return;
    // Ready once it accepts connections.
    for (int i = 0; i < 200; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) {
            // m_port is set only once a connection succeeds, after at most 200 tries 50 ms apart
            // (about 10 s). A server that never comes up leaves it unset.
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TlsFileServer::~TlsFileServer()
{
    // Sends SIGTERM, then reaps the child, retrying waitpid on EINTR.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    }
}

QString TlsFileServer::Url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

quint16 ClosedPort()
{
    // For the zero port the kernel picks a free loopback port, whose number is read before the
    // socket is closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd); // bound but never listening: gone, and the port refuses
    return ntohs(address.sin_port);
}

} // namespace wc::test
