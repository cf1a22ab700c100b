/*
 * Runs the script command. The arguments are read in three steps: repeatable --param pairs are
 * taken out first, then the shared option reader runs, then the time limit is checked. The one
 * file is then read, decoded as page text, split into lines and run by a TQSHttpScripting host.
 * The host's log lines and notify calls go to stdout as they come, each flushed, and the
 * ResultList follows the run. The exit code is 0 only when RunScript reports success.
 */
#include "app/cli/ScriptCommand.h"

#include "app/cli/CliSupport.h"
#include "scripting/QSHttpScripting.h"
#include "service/HyperParse.h"

#include <QFile>

namespace wc::cli {

namespace {

constexpr const char *ScriptUsage
    = "usage: wavecatchery-cli script FILE [--param NAME=VALUE]... [--time-limit S]\n"
      "  compiles and runs a download-finder script as the program does (its fetches are real);\n"
      "  prints the log (compiler messages with line and column, Writeln output, the result of\n"
      "  the run), each DoNotify call as 'notify ID TEXT' (answered with -1), then the ResultList.\n"
      "  --param gives the script a parameter (repeatable, in order); --time-limit stops a run\n"
      "  after S seconds (default 60, 0 for none). Exit 0 when the run succeeds, 1 when\n"
      "  compiling or running fails or the time limit stops it.\n";

// The fetches wait this long for a silent server, as the download finder's do.
constexpr int ReadTimeoutMs = 12000;

// "--param NAME=VALUE" may repeat, which the shared option reader does not
// allow: they are taken out first, in order.
bool TakeParams(QStringList &args, QList<QPair<QString, QString>> &params, QString &error)
{
    // After a pair is removed, stepping i back keeps the scan on the element that moved into
    // position i, so two --param in a row are both taken.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) != QLatin1String("--param"))
            continue;
        // A missing value, or one without '=', stops the reading; pairs already taken stay in the
        // list.
        if (i + 1 >= args.size() || !args.at(i + 1).contains(QLatin1Char('='))) {
            error = QStringLiteral("--param needs NAME=VALUE");
            return false;
        }
        const QString pair = args.at(i + 1);
        // The split is at the first '=': a=b=c gives name a and value b=c, and =x gives an empty
        // name.
        params.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
        args.remove(i, 2);
        --i;
    }
    return true;
}

// The default stays when the option is absent. Fractions are kept to the millisecond: 1.5 gives
// 1500, and the top, 86400, gives 86,400,000, which fits an int.
bool ReadTimeLimit(const Options &options, int &ms, QString &error)
{
    if (!options.values.contains(QStringLiteral("time-limit")))
        return true;
    bool ok = false;
    const double seconds = options.values.value(QStringLiteral("time-limit")).toDouble(&ok);
    if (!ok || seconds < 0 || seconds > 86400) {
        error = QStringLiteral("--time-limit needs seconds from 0 to 86400");
        return false;
    }
    ms = int(seconds * 1000);
    return true;
}

} // namespace

int ScriptCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    QList<QPair<QString, QString>> params;
    Options options;
    QString error;
    int timeLimitMs = TQSHttpScripting::DefaultTimeLimitMs;
    // The && chain stops at the first failing step, which leaves its message in error.
    const bool read = TakeParams(args, params, error) && ParseOptions(args, {"time-limit"}, {}, options, error)
        && ReadTimeLimit(options, timeLimitMs, error);
    // When TakeParams fails, ParseOptions never runs and options.help stays unset, so the original
    // arguments are searched too and --help works beside bad arguments.
    if (options.help || arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")))
        return AnswerHelp(ScriptUsage);
    if (!read || options.positional.size() != 1) {
        Err() << "script: " << (read ? QStringLiteral("expected one FILE") : error) << '\n' << ScriptUsage;
        return ExitUsage;
    }
    QFile file(options.positional.first());
    if (!file.open(QIODevice::ReadOnly)) {
        Err() << "script: " << TerminalSafe(file.fileName()) << ": " << file.errorString() << '\n';
        return ExitFailure;
    }
    TQSHttpScripting host;
    host.SetReadTimeout(ReadTimeoutMs);
    // The read timeout bounds each fetch waiting on a silent server, and the time limit bounds the
    // whole run.
    host.SetTimeLimit(timeLimitMs);
    for (const auto &[name, value] : std::as_const(params))
        host.AddParam(name, value);
    host.OnLogLine = [](const QString &line) {
        Out() << TerminalSafe(line) << '\n';
        Out().flush();
    };
    // The two out-parameters are left untouched.
    host.OnNotify = [](TQSHttpScripting &, int scriptId, const QString &scriptText, bool &, int &) {
        Out() << "notify " << scriptId << ' ' << TerminalSafe(scriptText) << '\n';
        Out().flush();
    };
    const bool ok = host.RunScript(SplitPageLines(DecodePageText(file.readAll())));
    // The list is printed after a failed run as well, with "line" for exactly one entry.
    Out() << "ResultList: " << host.ResultList.size() << (host.ResultList.size() == 1 ? " line\n" : " lines\n");
    for (const QString &line : std::as_const(host.ResultList))
        Out() << TerminalSafe(line) << '\n';
    return ok ? 0 : ExitFailure;
}

} // namespace wc::cli
