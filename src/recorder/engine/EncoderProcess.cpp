/*
 * Starts an encoder program with its standard input on a pipe and feeds it through the pipe's
 * write end. Start resolves the program, spawns it with the read end as standard input, and keeps
 * only the non-blocking write end. Write pushes bytes through that end, waiting in short polls
 * while the pipe is full. Running, Kill and Finish share m_mutex around waitpid, so the process is
 * reaped once and is never signalled after its pid has been released. Finish closes the input so
 * the encoder sees end of file, then waits for it to exit.
 */
#include "recorder/engine/EncoderProcess.h"

#include "recorder/engine/EngineError.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace wc::engine {

namespace {

// 1 << 20 is the 1 MiB asked for the pipe; the result of that request is not checked, so the pipe
// may stay at the system's default size.
constexpr int kPipeBytes = 1 << 20;
// Write rechecks its timeout at least this often while the pipe is full.
constexpr int kPollSliceMs = 100;

// write() without the process-wide SIGPIPE a closed pipe would raise: the
// signal is blocked for this thread during the call and, if it came, taken
// back, so the application's signal handling stays untouched.
ssize_t WriteQuietly(int fd, const char *data, size_t size)
{
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t written = ::write(fd, data, size);
    // Saved before the signal calls can overwrite errno, and restored at the end so the caller
    // sees the write's own error.
    const int error = errno;
    // Only when SIGPIPE was unblocked before the call: the zero-timeout sigtimedwait takes the
    // pending SIGPIPE this write raised, so restoring the mask does not deliver it. If the caller
    // already had it blocked, the pending signal is left as the caller would have had it.
    if (written < 0 && error == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec zero {0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

QString FindProgram(const QString &program)
{
    // A path containing '/' is checked directly and must be an executable regular file; a bare
    // name is searched on PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

std::unique_ptr<EncoderProcess> EncoderProcess::Start(const QString &program, const QStringList &arguments)
{
    const QString path = FindProgram(program);
    if (path.isEmpty()) {
        SetLastError(EngineError::Create, QStringLiteral("encoder %1 not found").arg(program));
        return nullptr;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        SetLastError(
            EngineError::Create, QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    // Close-on-exec on both ends: another encoder started later must not
    // inherit this one's input, or this one would never see its end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on descriptor 0 does not carry close-on-exec, so the encoder keeps its input
    // while both original pipe descriptors close at exec.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The encoder starts with no blocked signals and SIGPIPE at its default,
    // whatever the starting thread had.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray file = QFile::encodeName(path);
    std::vector<QByteArray> args;
    // argv[0] is the program as the caller gave it, not the resolved path that is executed.
    args.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        args.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    // argv points into the QByteArrays in args, which must outlive posix_spawn.
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, file.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        SetLastError(EngineError::Create,
            QStringLiteral("cannot start %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(rc))));
        return nullptr;
    }
    // A large pipe lets the encoder fall behind for a moment without making
    // the channel wait.
    ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<EncoderProcess>(new EncoderProcess(pid, fds[1]));
}

EncoderProcess::EncoderProcess(pid_t pid, int input)
    : m_pid(pid)
    , m_input(input)
{
}

EncoderProcess::~EncoderProcess() { Finish(); }

bool EncoderProcess::Write(const char *data, qint64 size, int writeTimeoutMs)
{
    if (m_broken.load() || m_input < 0)
        return false;
    // The timeout counts from the last accepted byte, not from the start of the call: with a 10000
    // ms timeout, an encoder that keeps draining slowly never trips it.
    auto lastProgress = std::chrono::steady_clock::now();
    while (size > 0) {
        const ssize_t n = WriteQuietly(m_input, data, size_t(size));
        if (n > 0) {
            data += n;
            size -= n;
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            const auto waited = std::chrono::steady_clock::now() - lastProgress;
            // After the kill, m_broken makes every later Write return false at once.
            if (waited > std::chrono::milliseconds(writeTimeoutMs)) {
                m_broken = true;
                Kill();
                return false;
            }
            // The poll result is ignored; the loop simply tries the write again.
            pollfd p {m_input, POLLOUT, 0};
            ::poll(&p, 1, kPollSliceMs);
            continue;
        }
        m_broken = true; // EPIPE: the encoder has gone
        return false;
    }
    return true;
}

bool EncoderProcess::Reap(bool block)
{
    // Once reaped, the pid may belong to another process, so waitpid is not called again.
    if (m_reaped)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // 0 only comes from WNOHANG while the child still runs; an error other than EINTR also counts
    // as gone, with the status left at -1.
    if (r == 0)
        return false;
    m_reaped = true;
    // A child ended by a signal leaves m_status at -1.
    if (r == m_pid && WIFEXITED(status))
        m_status = WEXITSTATUS(status);
    return true;
}

bool EncoderProcess::Running()
{
    if (m_broken.load())
        return false;
    std::lock_guard lock(m_mutex);
    return !Reap(false);
}

void EncoderProcess::Kill()
{
    std::lock_guard lock(m_mutex);
    // No signal after reaping, because the pid may already be reused.
    if (!m_reaped)
        ::kill(m_pid, SIGKILL);
}

int EncoderProcess::Finish(int timeoutMs)
{
    // Closed outside the mutex; closing the last write end gives the encoder end of file.
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    std::lock_guard lock(m_mutex);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checks every 5 ms; with the default 15000 ms this is about 3000 checks before the kill.
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= limit) {
            ::kill(m_pid, SIGKILL);
            Reap(true);
            // Set to -1 even though Reap(true) may have read a status, because the process was
            // killed.
            m_status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

} // namespace wc::engine
