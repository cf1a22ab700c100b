#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

#include <sys/types.h>

namespace wc::engine {

// An external encoder fed through its standard input: started with
// posix_spawn (no QProcess, so no event loop is needed and the feeding thread
// can block on the pipe). Its standard output and error go to /dev/null.
//
// Threads: Write from one thread at a time; Running from any thread; Finish
// once, when no Write runs any more.
class EncoderProcess {
public:
    // `program` is looked up on PATH unless it contains a '/'. Null with
    // LastError Create when it is missing or cannot be started.
    static std::unique_ptr<EncoderProcess> Start(const QString &program, const QStringList &arguments);
    ~EncoderProcess(); // Finish with the default timeout
    EncoderProcess(const EncoderProcess &) = delete;
    EncoderProcess &operator=(const EncoderProcess &) = delete;

    // Writes all of it, waiting while the pipe is full. False once the
    // process is gone, or took no data for `writeTimeoutMs` (then it is
    // killed: an encoder that hangs must not stop the channel for good).
    bool Write(const char *data, qint64 size, int writeTimeoutMs = 10000);
    bool Running();
    // Closes its input and waits for it to write the rest of its file;
    // kills it after `timeoutMs`. The exit status, -1 when killed or unknown.
    int Finish(int timeoutMs = 15000);
    pid_t Pid() const { return m_pid; }

private:
    EncoderProcess(pid_t pid, int input);
    void Kill();
    bool Reap(bool block); // under m_mutex; true once the process is gone

    const pid_t m_pid;
    int m_input;
    std::mutex m_mutex;
    bool m_reaped = false;
    int m_status = -1;
    std::atomic<bool> m_broken {false};
};

} // namespace wc::engine
