/*
 * Runs one child process through QProcess. The setters are refused while it runs, and Execute
 * starts it and waits until it has started. Each read of its output or error pipe goes out as a
 * chunk signal, and OnFinished flushes both pipes, stores exit code and crash state, then emits
 * Terminated.
 */
#include "gain/Redirector.h"

#include <sys/resource.h>

namespace wc {

TRedirector::TRedirector(QObject *parent)
    : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &TRedirector::ReadOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &TRedirector::ReadError);
    connect(&m_process, &QProcess::finished, this, &TRedirector::OnFinished);
}

TRedirector::~TRedirector()
{
    // A running child is killed and waited for, up to five seconds, before the QProcess goes away.
    if (Running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Keeps the reason for LastError and returns false, so a caller can return its result directly.
bool TRedirector::Refuse(const QString &text)
{
    m_lastError = text;
    return false;
}

bool TRedirector::SetCommandLine(const QString &program, const QStringList &arguments)
{
    if (Running())
        return Refuse(QStringLiteral("Cannot change Commandline while process is active"));
    m_program = program;
    m_arguments = arguments;
    return true;
}

bool TRedirector::SetFolder(const QString &folder)
{
    if (Running())
        return Refuse(QStringLiteral("Cannot change Directory while process is active"));
    m_process.setWorkingDirectory(folder);
    return true;
}

bool TRedirector::SetPriority(Priority priority)
{
    if (Running())
        return Refuse(QStringLiteral("Cannot change InititalPriority while process is active"));
    m_priority = priority;
    return true;
}

bool TRedirector::Execute()
{
    if (Running())
        return Refuse(QStringLiteral("Process is already active"));
    if (m_program.trimmed().isEmpty())
        return Refuse(QStringLiteral("No commandline to run"));
    const bool idle = m_priority == Priority::Idle;
    // The child lowers its own priority between fork and exec, so the tool
    // never competes with the interface or a recording for the processor.
    m_process.setChildProcessModifier([idle] {
        if (idle)
            setpriority(PRIO_PROCESS, 0, 19);
    });
    // Cleared so a failed start reports no exit code of an earlier run.
    m_exitCode = 0;
    m_crashed = false;
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    // Standard input reads the null device, so a tool that asks a question gets end of file
    // instead of waiting.
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start(QIODevice::ReadOnly);
    // -1 waits without a time limit.
    const bool started = m_process.waitForStarted(-1);
    if (!started)
        return Refuse(QStringLiteral("Error creating process : ") + m_process.errorString());
    return true;
}

bool TRedirector::Terminate()
{
    if (!Running())
        return Refuse(QStringLiteral("Cannot Terminate an inactive process"));
    // kill gives the child no chance to clean up; the finished signal still follows.
    m_process.kill();
    return true;
}

void TRedirector::ReadOutput()
{
    const QByteArray bytes = m_process.readAllStandardOutput();
    if (!bytes.isEmpty())
        emit OutputChunk(bytes);
}

void TRedirector::ReadError()
{
    const QByteArray bytes = m_process.readAllStandardError();
    if (!bytes.isEmpty())
        emit ErrorChunk(bytes);
}

void TRedirector::OnFinished(int exitCode, QProcess::ExitStatus status)
{
    // Whatever the pipes still held is handed out before the end is told.
    ReadOutput();
    ReadError();
    m_exitCode = exitCode;
    m_crashed = status == QProcess::CrashExit;
    emit Terminated();
}

} // namespace wc
