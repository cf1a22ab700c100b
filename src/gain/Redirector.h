#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace wc {

// Runs one child process at a time whose standard output and error come
// back as chunks, and tells when it has ended. The pipes are read by Qt's
// event dispatcher of the thread that owns the object, so every signal
// arrives on that thread (the user-interface thread here), one at a time:
// all output chunks of a process come before its Terminated(). The program
// is started directly with its arguments (no shell), so file names need no
// quoting. A process still running when the object is destroyed is killed.
//
// Failures come back as false with LastError() holding one of the texts
// "Process is already active", "No commandline to run", "Error creating
// process : " + the reason, "Cannot Terminate an inactive process",
// "Cannot change Commandline while process is active", "Cannot change
// Directory while process is active", "Cannot change InititalPriority while
// process is active".
class TRedirector : public QObject {
    Q_OBJECT
public:
    enum class Priority { Normal, Idle };

    explicit TRedirector(QObject *parent = nullptr);
    ~TRedirector() override;

    // The program (a name looked up in PATH, or a path) and its arguments.
    bool SetCommandLine(const QString &program, const QStringList &arguments);
    bool SetFolder(const QString &folder);
    bool SetPriority(Priority priority);

    // Starts the process; returns once it runs (or failed to). Does not wait
    // for its end: Terminated() tells.
    bool Execute();
    // Kills the running process; Terminated() follows from the event loop.
    bool Terminate();
    bool Running() const { return m_process.state() != QProcess::NotRunning; }

    // Of the last process that ended: its exit code, and whether it ended by
    // a signal (killed, crashed) rather than by exiting.
    int ExitCode() const { return m_exitCode; }
    bool Crashed() const { return m_crashed; }
    const QString &LastError() const { return m_lastError; }

signals:
    void OutputChunk(const QByteArray &bytes);
    void ErrorChunk(const QByteArray &bytes);
    void Terminated();

private:
    bool Refuse(const QString &text);
    void ReadOutput();
    void ReadError();
    void OnFinished(int exitCode, QProcess::ExitStatus status);

    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    Priority m_priority = Priority::Idle;
    int m_exitCode = 0;
    bool m_crashed = false;
    QString m_lastError;
};

} // namespace wc
