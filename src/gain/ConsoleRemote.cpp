/*
 * Runs a console program through TRedirector and blocks in Execute, in a local event loop, until
 * Terminated arrives. Output and error chunks pass through two separate ConsoleLines buffers into
 * OutputLines and ErrorLines, which may move the ConsoleReport or ask to cancel. ShowReport passes
 * only changed gauge or text to the progress callbacks, and a 50 ms timer polls the progress's
 * Cancelled callback.
 */
#include "gain/ConsoleRemote.h"

#include <QEventLoop>
#include <QTimer>

namespace wc {

TConsoleRemote::TConsoleRemote(QObject *parent)
    : QObject(parent)
{
    // Each stream has its own buffer, so a half line on one never joins a line of the other.
    connect(&m_redirector, &TRedirector::OutputChunk, this,
        [this](const QByteArray &bytes) { HandleLines(m_outputLines.Feed(bytes), false); });
    connect(&m_redirector, &TRedirector::ErrorChunk, this,
        [this](const QByteArray &bytes) { HandleLines(m_errorLines.Feed(bytes), true); });
    connect(&m_redirector, &TRedirector::Terminated, this, &TConsoleRemote::OnTerminated);
}

TConsoleRemote::~TConsoleRemote() = default;

void TConsoleRemote::OutputLines(const QStringList &lines, ConsoleReport &report)
{
    Q_UNUSED(lines);
    report.cancel = false;
}

void TConsoleRemote::ErrorLines(const QStringList &lines, ConsoleReport &report)
{
    Q_UNUSED(lines);
    report.cancel = false;
}

void TConsoleRemote::Finished(bool success) { Q_UNUSED(success); }

bool TConsoleRemote::Execute()
{
    m_report.position = 0;
    m_success = true;
    ShowReport({});
    // A program still running from an earlier Execute is stopped first.
    if (m_redirector.Running())
        m_redirector.Terminate();
    m_outputLines.Reset();
    m_errorLines.Reset();
    // The first failing setup step ends the call with false before m_running is set, so no loop is
    // entered.
    if (!m_redirector.SetPriority(m_priority) || !m_redirector.SetFolder(m_folder)
        || !m_redirector.SetCommandLine(m_program, m_parameters) || !m_redirector.Execute()) {
        m_success = false;
        return false;
    }
    m_running = true;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this] {
        if (m_progress && m_progress->Cancelled && m_progress->Cancelled())
            Cancel();
    });
    poll.start(50);
    // Signals from the redirector and the timer are delivered here; the loop ends only when
    // OnTerminated clears m_running.
    while (m_running)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return m_success;
}

void TConsoleRemote::Cancel()
{
    // Does nothing when no program runs, so a late cancel does not turn a finished run into a
    // failure.
    if (!m_redirector.Running())
        return;
    // Failure is set before terminating, so OnTerminated reports Finished(false).
    m_success = false;
    m_redirector.Terminate();
}

void TConsoleRemote::HandleLines(const QStringList &lines, bool error)
{
    if (lines.isEmpty())
        return;
    // A snapshot of the report, so ShowReport passes on only what the handler changed.
    const ConsoleReport before = m_report;
    if (error)
        ErrorLines(lines, m_report);
    else
        OutputLines(lines, m_report);
    if (m_report.cancel) {
        // The flag is cleared so the next batch of lines does not cancel again; nothing is shown
        // for this batch.
        m_report.cancel = false;
        Cancel();
        return;
    }
    ShowReport(before);
}

void TConsoleRemote::ShowReport(const ConsoleReport &before)
{
    if (!m_progress)
        return;
    if (m_progress->OnGauge && m_report.position != before.position)
        m_progress->OnGauge(m_report.position, GaugeMaximum);
    if (m_progress->OnText && !m_report.textKeys.isEmpty()
        && (m_report.textKeys != before.textKeys || m_report.arguments != before.arguments))
        m_progress->OnText(m_report.textKeys, m_report.arguments);
}

void TConsoleRemote::OnTerminated()
{
    // The last line may lack its line break.
    HandleLines(m_outputLines.Finish(), false);
    HandleLines(m_errorLines.Finish(), true);
    // The gauge is set to its maximum at the end, whether the run succeeded or not.
    m_report.position = GaugeMaximum;
    if (m_progress && m_progress->OnGauge)
        m_progress->OnGauge(m_report.position, GaugeMaximum);
    // Cleared before Finished, so Execute returns once this handler is done.
    m_running = false;
    Finished(m_success);
}

} // namespace wc
