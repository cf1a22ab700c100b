#pragma once

#include "gain/ConsoleLines.h"
#include "gain/GainProgress.h"
#include "gain/Redirector.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace wc {

// What a line handler may change while the program runs: the progress text
// (message keys and arguments, see GainProgress), the gauge position, and
// whether the run is to be cancelled.
struct ConsoleReport {
    QStringList textKeys;
    QVariantList arguments;
    int position = 0;
    bool cancel = false;
};

// Runs a console program from a folder, turns its output into whole lines
// (ConsoleLines: a line cut by the pipe is joined before anybody sees it),
// hands them to the handlers below, keeps the progress up to date and waits
// until the program has ended, with cancel. User-interface thread only:
// Execute spins a local event loop, so queued events (and the handlers) run
// while it waits.
class TConsoleRemote : public QObject {
    Q_OBJECT
public:
    explicit TConsoleRemote(QObject *parent = nullptr);
    ~TConsoleRemote() override;

    void SetProgramFile(const QString &program) { m_program = program; }
    const QString &ProgramFile() const { return m_program; }
    void SetFolder(const QString &folder) { m_folder = folder; }
    void SetParameters(const QStringList &parameters) { m_parameters = parameters; }
    void SetPriority(TRedirector::Priority priority) { m_priority = priority; }
    // Where progress goes; nothing is shown without one.
    void SetProgress(const GainProgress *progress) { m_progress = progress; }
    void SetReport(const ConsoleReport &report) { m_report = report; }
    const ConsoleReport &Report() const { return m_report; }
    static constexpr int GaugeMaximum = 100;

    // Runs the program and returns when it has ended and its last line was
    // handled. False when it could not be started (LastError() tells) or the
    // run was cancelled; a program that ran and failed returns true; ask
    // ExitCode() and Crashed().
    bool Execute();
    // Kills the running program; Execute then returns false.
    void Cancel();
    bool Success() const { return m_success; }
    bool Running() const { return m_running; }
    int ExitCode() const { return m_redirector.ExitCode(); }
    bool Crashed() const { return m_redirector.Crashed(); }
    const QString &LastError() const { return m_redirector.LastError(); }

protected:
    // Called with the whole lines of each output (error) chunk, in order.
    // The base leaves everything as it is.
    virtual void OutputLines(const QStringList &lines, ConsoleReport &report);
    virtual void ErrorLines(const QStringList &lines, ConsoleReport &report);
    // Called once the program has ended; success is false after a cancel.
    virtual void Finished(bool success);

private:
    void HandleLines(const QStringList &lines, bool error);
    void ShowReport(const ConsoleReport &before);
    void OnTerminated();

    TRedirector m_redirector;
    ConsoleLines m_outputLines;
    ConsoleLines m_errorLines;
    QString m_program;
    QString m_folder;
    QStringList m_parameters;
    TRedirector::Priority m_priority = TRedirector::Priority::Idle;
    const GainProgress *m_progress = nullptr;
    ConsoleReport m_report;
    bool m_success = false;
    bool m_running = false;
};

} // namespace wc
