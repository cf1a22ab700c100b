#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace wc::test {

// What one run of the built command-line program gave.
struct CliRun {
    int code = -1; // the exit code; -1 when it crashed or did not end in time
    QString out;   // stdout, read as UTF-8
    QString err;

    QJsonObject Object() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
    QJsonArray Array() const { return QJsonDocument::fromJson(out.toUtf8()).array(); }
    // One JSON object per line, as the commands that go song by song print.
    QList<QJsonObject> Lines() const
    {
        QList<QJsonObject> lines;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return lines;
    }
};

// The variable that tells the program where its data is: the built data
// (WC_DATA_DIR, set by the test main) unless another folder is given.
inline QProcessEnvironment WithProgramDir(const QString &folder = QString())
{
    QProcessEnvironment env;
    env.insert(
        QStringLiteral("WAVECATCHERY_PROGRAM_DIR"), folder.isEmpty() ? qEnvironmentVariable("WC_DATA_DIR") : folder);
    return env;
}

// Runs `wavecatchery-cli ARGUMENTS` (WC_CLI) in the test's environment with
// `extra` added, and waits for its end. Blocks for up to `timeoutMs`.
inline CliRun RunCli(const QStringList &arguments, const QProcessEnvironment &extra = {}, int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("WC_CLI"), arguments);
    const bool ended = process.waitForFinished(timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace wc::test
