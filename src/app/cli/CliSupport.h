#pragma once

#include <QHash>
#include <QStringList>
#include <QTextStream>

// Shared plumbing of the command-line front end's commands.
namespace wc::cli {

// Text from a station, the service or a file, made safe for a terminal:
// control characters (C0, DEL, C1) are shown as \xNN, so no escape
// sequence from outside reaches the terminal raw.
QString TerminalSafe(const QString &text);

QTextStream &Out();
QTextStream &Err();

// Exit codes: 0 done, 1 a file or value could not be handled, 2 bad usage.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Options "--name value" after the positional arguments. Returns false (and
// names the problem in error) for an unknown option or a missing value.
// "--help" and "-h" set help wherever they stand but as an option's value.
struct Options {
    QStringList positional;
    QHash<QString, QString> values; // by name without dashes
    QStringList flags;              // options without value
    bool help = false;
};
bool ParseOptions(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions,
    Options &options, QString &error);

// For commands without options: "--help" or "-h" among the arguments (the
// file after -INIPATH aside).
bool AsksForHelp(const QStringList &args);

// The usage a command was asked for: on stdout, exit code 0, as Linux
// programs answer --help; a wrong command line gets it on stderr instead.
int AnswerHelp(const char *usage);

} // namespace wc::cli
