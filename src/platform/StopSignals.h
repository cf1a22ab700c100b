#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace wc {

// SIGINT and SIGTERM (Ctrl+C, `systemctl stop`, a desktop logout) as a Qt
// signal, so that a program ends its work on its own thread: the song being
// recorded is finished and filed, never left half-written. A signal handler
// may do next to nothing; it writes the signal's number into a pipe, which
// the event loop reads.
//
// The handlers are process-wide: one watching object at a time. Lives on the
// thread that runs its event loop (the user-interface thread); `received` is
// emitted there, once for every signal that arrived, also while the handler
// of an earlier one still runs (receivers guard against that themselves).
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    // Puts the handlers found at Watch back.
    ~StopSignals() override;

    // Installs the handlers. False (and nothing installed) when the pipe or
    // a handler cannot be set up, or another object watches already.
    bool Watch();

signals:
    void received(int signalNumber);

private:
    void Drain();
    void Unwatch();
    void ClosePipe();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previousInt = {};
    struct sigaction m_previousTerm = {};
};

} // namespace wc
