// wavecatchery-cli: the command-line front end for scripting and checks.
// Output goes to stdout (JSON or one line); errors to stderr with exit code 2
// for bad usage and 1 for failures.

#include "app/cli/CliCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wavecatchery-cli"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return wc::cli::Run(args);
}
