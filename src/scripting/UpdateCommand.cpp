/*
 * Splits a command line into arguments, expands the macros in each, and starts the program either
 * detached or while a local event loop waits for it to end.
 */
#include "scripting/UpdateCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

namespace wc {

QStringList UpdateCommand::Split(const QString &commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (c == u'"') {
            // Inside quotes a doubled quote gives one quote character: "a""b" gives a"b.
            if (quoted && i + 1 < commandLine.size() && commandLine.at(i + 1) == u'"') {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            // A quote marks an argument even when nothing is between, so "" gives one empty
            // argument.
            inArgument = true;
        } else if (!quoted && c.isSpace()) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

void UpdateCommand::Set(const QString &scriptText, const UpdateMacros &macros)
{
    m_arguments.clear();
    for (const QString &argument : Split(scriptText))
        m_arguments.append(macros.Expand(argument));
}

void UpdateCommand::DropQuotedTail(const QString &scriptText, const UpdateMacros &macros)
{
    const qsizetype quote = scriptText.indexOf(QLatin1Char('"'));
    // The cut also drops the character before the quote: run "x y" keeps only run. Without any
    // quote the arguments stay as they were.
    if (quote >= 0)
        Set(scriptText.left(qMax<qsizetype>(0, quote - 1)), macros);
}

bool UpdateCommand::Run(bool wait) const
{
    if (m_arguments.isEmpty())
        return false;
    if (!wait)
        return QProcess::startDetached(m_arguments.first(), m_arguments.mid(1));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(m_arguments.first(), m_arguments.mid(1));
    // A program that failed to start is returned at once, without entering the loop.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        return false;
    loop.exec();
    // A crash or a non-zero exit code still counts as started.
    return process.error() != QProcess::FailedToStart;
}

} // namespace wc
