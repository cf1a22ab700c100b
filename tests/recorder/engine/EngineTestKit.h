#pragma once

// Helpers for the engine tests: whole-file decoding, slices of PCM, and a
// bare-bones loopback server for the HTTP cases the radio test server does
// not cover (chunked transfer, TLS, servers that never answer or do not speak
// HTTP).

#include "recorder/engine/Decoder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace wc::test {

// Every frame of a file through the engine's file decoder; empty when it
// does not open.
std::vector<float> DecodeWholeFile(const QString &path, int rate, int channels);

// Frames [from, from + count) of interleaved PCM, clipped to what is there.
std::vector<float> Frames(const std::vector<float> &pcm, int channels, double fromSeconds, double seconds, int rate);

// One channel of interleaved PCM.
std::vector<float> OneChannel(const std::vector<float> &pcm, int channels, int which);

// A loopback server that hands each connection, with its request head read,
// to a handler running on a thread of its own.
class MiniServer {
public:
    class Connection {
    public:
        QByteArray request; // the request head
        bool Send(const QByteArray &bytes);
        // Waits, returning early (false) when the server stops.
        bool Idle(int ms);
        bool Stopping() const;

    private:
        friend class MiniServer;
        MiniServer *m_server = nullptr;
        int m_fd = -1;
    };
    using Handler = std::function<void(Connection &)>;

    explicit MiniServer(Handler handler);
    ~MiniServer();
    MiniServer(const MiniServer &) = delete;
    MiniServer &operator=(const MiniServer &) = delete;

    quint16 Port() const { return m_port; }
    QString Url(const QString &path) const;
    int Connections() const { return m_connections.load(); }

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler m_handler;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<int> m_connections {0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
    std::vector<int> m_open;
};

// An HTTPS server in a process of its own ("openssl s_server -WWW"), serving
// the files of `folder` with a self-made certificate. Out of process, so that
// only the client's TLS runs in the test. Not Valid() when openssl is missing.
class TlsFileServer {
public:
    explicit TlsFileServer(const QString &folder);
    ~TlsFileServer();
    bool Valid() const { return m_port != 0; }
    QString Url(const QString &path) const;

private:
    pid_t m_pid = -1;
    quint16 m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (connecting is refused).
quint16 ClosedPort();

// Runs a program to its end (posix_spawn; standard input from `inputFile`
// or /dev/null, output to /dev/null unless `outputFile`); its exit code, or
// -1 when it could not run. Not QProcess: Qt 6.4 starts children with a
// vfork-style clone that ThreadSanitizer cannot follow, after which it
// reports races that are none, so the engine tests start no QProcess.
int RunProgram(const QString &program, const QStringList &arguments, const QString &inputFile = {},
    const QString &outputFile = {}, const QString &workingFolder = {});

// Checks of what a process has loaded must not see what other tests of the
// same program loaded before them. Such a test runs itself again, alone in a
// new process of its program (RunCurrentTestAlone, with the variables of
// `environment`, "NAME=value", added), and makes its checks there
// (RunningAlone). True when that process passed; its output is printed when
// it did not.
bool RunCurrentTestAlone(const QStringList &environment = {});
bool RunningAlone();

// Whether a shared library whose file name begins with `name` is mapped into
// this process.
bool LibraryMapped(const QByteArray &name);

// Constant bit rate MP3 of the PCM, encoded by lame the way
// support/Signals.h's EncodeMp3 does it, but through RunProgram.
QByteArray Mp3(const std::vector<float> &pcm, int rate, int channels, int kbps);

} // namespace wc::test
