/*
 * Turns SIGINT and SIGTERM into the received signal: the handler writes the signal number as one
 * byte into a non-blocking pipe, a QSocketNotifier on the read end wakes Drain, and Drain emits
 * once per byte. g_writeEnd both publishes the pipe to the handler and admits one watcher, since
 * Watch claims it by compare-and-swap.
 */
#include "platform/StopSignals.h"

#include <QList>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace wc {

namespace {

// The write end of the watching object's pipe; -1 while none watches.
std::atomic<int> g_writeEnd {-1};

void onSignal(int signalNumber)
{
    const int savedErrno = errno; // the interrupted code may be reading it
    const char byte = char(signalNumber);
    if (const int fd = g_writeEnd.load(); fd >= 0) [[maybe_unused]]
        const auto written = ::write(fd, &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
}

StopSignals::~StopSignals() { Unwatch(); }

bool StopSignals::Watch()
{
    if (m_notifier)
        return true;
    // Non-blocking so neither a handler writing to a full pipe nor Drain reading an empty one ever
    // waits.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    int none = -1;
    if (!g_writeEnd.compare_exchange_strong(none, m_pipe[1])) {
        ClosePipe();
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // interrupted reads and writes go on
    const bool intSet = ::sigaction(SIGINT, &action, &m_previousInt) == 0;
    // When SIGTERM cannot be set, SIGINT is put back and the claim on g_writeEnd released, leaving
    // nothing installed.
    if (!intSet || ::sigaction(SIGTERM, &action, &m_previousTerm) != 0) {
        if (intSet)
            ::sigaction(SIGINT, &m_previousInt, nullptr);
        g_writeEnd.store(-1);
        ClosePipe();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::Drain);
    return true;
}

void StopSignals::Drain()
{
    char bytes[16];
    ssize_t got = 0;
    QList<int> arrived;
    // Reads until the pipe is empty, when read fails instead of blocking; all bytes are collected
    // before any is emitted.
    while ((got = ::read(m_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            arrived << int(static_cast<unsigned char>(bytes[i]));
    }
    // A receiver may end the program, and this object with it.
    const QPointer<StopSignals> self(this);
    for (const int signalNumber : arrived) {
        if (!self)
            return;
        emit received(signalNumber);
    }
}

void StopSignals::Unwatch()
{
    if (!m_notifier)
        return;
    // The notifier goes first, and the old handlers are back before the write end is cleared and
    // closed.
    m_notifier.reset();
    ::sigaction(SIGINT, &m_previousInt, nullptr);
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    g_writeEnd.store(-1);
    ClosePipe();
}

void StopSignals::ClosePipe()
{
    for (int &fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace wc
