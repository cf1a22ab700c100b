/*
 * Implements the catch command, which runs the song catcher without a window. It splits off
 * -INIPATH pairs for the settings, parses --minutes and --json, installs the settings, and checks
 * the stored member, the encoder, signal watching and the service. It then files leftovers of
 * earlier runs and signs in. From then on, catcher signals are printed as event lines. A 30-second
 * timer drives searches once the wish list has loaded. A local event loop runs until a signal, the
 * time limit or a refused new sign-in calls the stop step, which files the song under way.
 */
#include "app/cli/CatchCommand.h"

#include "app/cli/CliSupport.h"
#include "catcher/Catcher.h"
#include "config/ZephraSettings.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace wc::cli {

namespace {

// Milliseconds between searches: 30000 ms is the 30 seconds of the usage text.
constexpr int kCycleMs = 30000;

// One line per event: "event: text" or a JSON object.
class EventPrinter {
public:
    explicit EventPrinter(bool json)
        : m_json(json)
    {
    }

    // In JSON mode, event and time are inserted after the fields and so replace fields of the same
    // names. Text mode prints only the event and the text and drops the fields.
    void Print(const QString &event, const QString &text, const QJsonObject &fields = {}) const
    {
        if (m_json) {
            QJsonObject object = fields;
            object.insert(QStringLiteral("event"), event);
            // Local time of printing, in ISO format.
            object.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate));
            Out() << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        } else {
            Out() << event << ": " << TerminalSafe(text) << '\n';
        }
        Out().flush();
    }

    void Error(const QString &text) const
    {
        // In JSON mode an error is also an event on stdout; it always goes to stderr as well.
        if (m_json)
            Print(QStringLiteral("error"), text, {{QStringLiteral("message"), text}});
        Err() << "catch: " << TerminalSafe(text) << '\n';
        Err().flush();
    }

private:
    bool m_json;
};

QString outcomeName(RecordingFiler::Outcome outcome)
{
    // TooShort and ShorterPartial both map to song-discarded. NoFile's name is never printed by
    // songFiled, which returns early for it.
    switch (outcome) {
    case RecordingFiler::Outcome::Kept: return QStringLiteral("song-filed");
    case RecordingFiler::Outcome::TagsFailed: return QStringLiteral("song-filed-untagged");
    case RecordingFiler::Outcome::TooShort: return QStringLiteral("song-discarded");
    case RecordingFiler::Outcome::Refused: return QStringLiteral("song-refused");
    case RecordingFiler::Outcome::NoFile: return QStringLiteral("nothing-recorded");
    case RecordingFiler::Outcome::KeptPartial: return QStringLiteral("song-filed-partial");
    case RecordingFiler::Outcome::ShorterPartial: return QStringLiteral("song-discarded");
    }
    // Reached only for a value outside the listed outcomes.
    return QStringLiteral("song-filed");
}

// What became of a recording an earlier run left half-written: filed as a
// stopped, partial one, or deleted.
void reportLeftovers(Catcher &catcher, const EventPrinter &printer)
{
    // This is connected before FileLeftovers runs, since that filing emits leftoverFiled. The
    // lambda holds references to catcher and printer, which must outlive the connection.
    QObject::connect(&catcher, &Catcher::leftoverFiled,
        [&catcher, &printer](const QString &recording, int outcome, const QString &file, int seconds) {
            QJsonObject fields {{QStringLiteral("recording"), recording}, {QStringLiteral("file"), file},
                {QStringLiteral("seconds"), seconds}};
            QString text = QStringLiteral("%1 -> %2 (%3 s)").arg(recording, file).arg(seconds);
            QString result;
            switch (RecordingFiler::Outcome(outcome)) {
            case RecordingFiler::Outcome::Kept: // never: a leftover is filed as partial
            case RecordingFiler::Outcome::KeptPartial:
                result = QStringLiteral("kept-partial");
                fields.insert(QStringLiteral("playlist"), catcher.Filer().PlaylistPath());
                text += QStringLiteral(" into ") + catcher.Filer().PlaylistName() + QStringLiteral(", partial (")
                    + CompletenessText(Completeness::Stopped) + QLatin1Char(')');
                break;
            case RecordingFiler::Outcome::TagsFailed:
                result = QStringLiteral("kept-untagged");
                fields.insert(QStringLiteral("playlist"), catcher.Filer().PlaylistPath());
                text += QStringLiteral(" into ") + catcher.Filer().PlaylistName()
                    + QStringLiteral(", partial, but its tags could not be written");
                break;
            case RecordingFiler::Outcome::TooShort:
                result = QStringLiteral("too-short");
                fields.insert(QStringLiteral("minimum"), Settings().MinDuration());
                text += QStringLiteral(": too short, deleted (minimum %1 s)").arg(Settings().MinDuration());
                break;
            case RecordingFiler::Outcome::ShorterPartial:
                result = QStringLiteral("shorter-than-kept");
                text += QStringLiteral(": a longer partial recording is kept; deleted");
                break;
            case RecordingFiler::Outcome::Refused:
            case RecordingFiler::Outcome::NoFile:
                result = QStringLiteral("left-alone");
                // These outcomes replace the whole text, dropping the file and the seconds.
                text = recording + QStringLiteral(": cannot be filed, left alone");
                break;
            }
            // Every leftover line carries its result under "outcome", apart from the event name.
            fields.insert(QStringLiteral("outcome"), result);
            printer.Print(QStringLiteral("leftover-filed"), text, fields);
        });
}

void reportEvents(Catcher &catcher, const EventPrinter &printer)
{
    // reportEvents is connected only after the first sign-in, so earlier failures are printed by
    // CatchCommand itself.
    QObject::connect(&catcher, &Catcher::radioListArrived, [&printer](int stations) {
        printer.Print(QStringLiteral("radio-list"), QStringLiteral("%1 station(s)").arg(stations),
            {{QStringLiteral("stations"), stations}});
    });
    QObject::connect(
        &catcher, &Catcher::stationTuned, [&printer](const QString &artist, const QString &title, const QString &url) {
            printer.Print(QStringLiteral("station-tuned"), QStringLiteral("%1 - %2 (%3)").arg(artist, title, url),
                {{QStringLiteral("artist"), artist}, {QStringLiteral("title"), title}, {QStringLiteral("url"), url}});
        });
    QObject::connect(&catcher, &Catcher::songExists, [&printer](const QString &file) {
        printer.Print(QStringLiteral("song-exists"), file + QStringLiteral(" (station skipped)"),
            {{QStringLiteral("file"), file}});
    });
    QObject::connect(&catcher, &Catcher::recordingStarted, [&printer](const QString &file) {
        printer.Print(QStringLiteral("song-started"), file, {{QStringLiteral("file"), file}});
    });
    QObject::connect(
        &catcher, &Catcher::songFiled, [&catcher, &printer](int outcome, const QString &file, int seconds) {
            const auto kind = RecordingFiler::Outcome(outcome);
            QJsonObject fields {{QStringLiteral("file"), file}, {QStringLiteral("seconds"), seconds}};
            QString text = QStringLiteral("%1 (%2 s)").arg(file).arg(seconds);
            switch (kind) {
            case RecordingFiler::Outcome::Kept:
                fields.insert(QStringLiteral("playlist"), catcher.Filer().PlaylistPath());
                text += QStringLiteral(" into ") + catcher.Filer().PlaylistName();
                break;
            case RecordingFiler::Outcome::TagsFailed:
                fields.insert(QStringLiteral("playlist"), catcher.Filer().PlaylistPath());
                fields.insert(QStringLiteral("reason"), QStringLiteral("tags not written"));
                text += QStringLiteral(" into ") + catcher.Filer().PlaylistName()
                    + QStringLiteral(", but its tags could not be written");
                break;
            case RecordingFiler::Outcome::TooShort:
                fields.insert(QStringLiteral("reason"), QStringLiteral("too short"));
                fields.insert(QStringLiteral("minimum"), Settings().MinDuration());
                text += QStringLiteral(": too short, deleted (minimum %1 s)").arg(Settings().MinDuration());
                break;
            case RecordingFiler::Outcome::Refused:
                fields.insert(QStringLiteral("reason"), QStringLiteral("already listed"));
                text += QStringLiteral(": already listed in the playlist, left alone");
                break;
            case RecordingFiler::Outcome::KeptPartial:
                fields.insert(QStringLiteral("playlist"), catcher.Filer().PlaylistPath());
                // For a partial song the catcher's last filing reason goes into both the JSON and
                // the text.
                fields.insert(QStringLiteral("reason"), catcher.LastFiledReason());
                text += QStringLiteral(" into ") + catcher.Filer().PlaylistName() + QStringLiteral(", partial (")
                    + catcher.LastFiledReason() + QLatin1Char(')');
                break;
            case RecordingFiler::Outcome::ShorterPartial:
                fields.insert(QStringLiteral("reason"), QStringLiteral("a longer partial recording is kept"));
                text += QStringLiteral(": partial, and a longer partial recording is kept; deleted");
                break;
            // When nothing was recorded, no line is printed at all.
            case RecordingFiler::Outcome::NoFile: return;
            }
            printer.Print(outcomeName(kind), text, fields);
        });
    QObject::connect(&catcher, &Catcher::partialReplaced, [&printer](const QString &partial, const QString &file) {
        printer.Print(QStringLiteral("partial-replaced"), partial + QStringLiteral(" gave way to ") + file,
            {{QStringLiteral("partial"), partial}, {QStringLiteral("file"), file}});
    });
    QObject::connect(&catcher, &Catcher::titleLessStationLeft,
        [&printer](const QString &artist, const QString &title, const QString &url) {
            // The wait in the text comes from RecordingSession::TitleWaitSeconds.
            printer.Print(QStringLiteral("station-left-title-less"),
                QStringLiteral("%1 - %2 (%3): no title announced within %4 s")
                    .arg(artist, title, url)
                    .arg(RecordingSession::TitleWaitSeconds),
                {{QStringLiteral("artist"), artist}, {QStringLiteral("title"), title}, {QStringLiteral("url"), url}});
        });
    QObject::connect(&catcher, &Catcher::stationLeft,
        [&printer](const QString &artist, const QString &title, const QString &reason) {
            printer.Print(QStringLiteral("station-left"), QStringLiteral("%1 - %2: %3").arg(artist, title, reason),
                {{QStringLiteral("artist"), artist}, {QStringLiteral("title"), title},
                    {QStringLiteral("reason"), reason}});
        });
    QObject::connect(&catcher, &Catcher::cutNote, [&printer](const QString &text) {
        printer.Print(QStringLiteral("song-cut"), text, {{QStringLiteral("how"), text}});
    });
    // Catcher failures go through the printer's error path: stderr, plus a JSON event in JSON
    // mode.
    QObject::connect(&catcher, &Catcher::failure, [&printer](const QString &text) { printer.Error(text); });
    QObject::connect(&catcher, &Catcher::signedOut,
        [&printer] { printer.Print(QStringLiteral("signed-out"), QStringLiteral("the service ended the sign-in")); });
}

constexpr const char *CatchUsage
    = "usage: wavecatchery-cli catch [-INIPATH FILE]... [--minutes N] [--json]\n"
      "  signs in with the member stored in the settings, then searches for and records wished songs\n"
      "  every 30 seconds, filing them into the day's playlist; prints one line per event (one JSON\n"
      "  object with --json). --minutes ends it after N minutes; SIGINT and SIGTERM end it at once,\n"
      "  filing the song under way.\n";

} // namespace

int CatchCommand(const QStringList &args)
{
    QStringList settingsArgs;
    QStringList rest;
    // -INIPATH and the argument after it go to the settings, matched in any letter case. A
    // -INIPATH given as the last argument has no value and stays with the rest, where the option
    // parser sees it.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).compare(QLatin1String("-INIPATH"), Qt::CaseInsensitive) == 0 && i + 1 < args.size()) {
            settingsArgs << args.at(i) << args.at(i + 1);
            ++i;
        } else {
            rest << args.at(i);
        }
    }
    Options options;
    QString error;
    bool minutesOk = true;
    const bool parsed = ParseOptions(rest, {"minutes"}, {"json"}, options, error);
    // Help is answered even when other arguments failed to parse.
    if (options.help)
        return AnswerHelp(CatchUsage);
    if (parsed && options.positional.isEmpty()) {
        // --minutes defaults to "0", which means no time limit; a value that is not a number, or
        // is negative, is refused.
        const double minutes
            = options.values.value(QStringLiteral("minutes"), QStringLiteral("0")).toDouble(&minutesOk);
        minutesOk = minutesOk && minutes >= 0;
    }
    // A parse error, any positional word (catch takes none) or a bad --minutes gives the usage
    // text and the usage exit code.
    if (!error.isEmpty() || !options.positional.isEmpty() || !minutesOk) {
        Err() << "catch: " << (error.isEmpty() ? QStringLiteral("bad arguments") : error) << '\n' << CatchUsage;
        return ExitUsage;
    }
    // Already checked above, so it is read again without a check.
    const double minutes = options.values.value(QStringLiteral("minutes"), QStringLiteral("0")).toDouble();
    const EventPrinter printer(options.flags.contains(QStringLiteral("json")));

    TZephraSettings settings(SettingsEnvironment::fromSystem(FindProgramFolder(), settingsArgs));
    InstallSettings(&settings);
    // The guard is declared before catcher, so it runs after catcher is destroyed, and the
    // settings stay installed while catcher is torn down.
    const auto uninstall = qScopeGuard([] { InstallSettings(nullptr); });

    const QString member = Settings().LoginName().trimmed();
    // Both a trimmed member name and a password must be stored.
    if (member.isEmpty() || Settings().LoginPassword().isEmpty()) {
        printer.Error(QStringLiteral("no member is stored: set [LOGIN] Name and PW (sign in once with the program)"));
        return ExitFailure;
    }
    if (!Settings().LameExists()) {
        printer.Error(QStringLiteral("the MP3 encoder lame is not installed"));
        return ExitFailure;
    }
    StopSignals stopSignals;
    if (!stopSignals.Watch()) {
        printer.Error(QStringLiteral("cannot watch for SIGINT and SIGTERM"));
        return ExitFailure;
    }

    Catcher catcher;
    // Service addresses are loaded before the connection check uses them.
    Catcher::LoadServiceAddresses();
    if (!catcher.CheckConnection()) {
        printer.Error(QStringLiteral("the service at %1 does not answer").arg(Settings().ProbeUrl()));
        return ExitFailure;
    }
    // The filer is prepared for today's date before leftovers are filed into it.
    catcher.Filer().Prepare(QDate::currentDate());
    reportLeftovers(catcher, printer);
    catcher.FileLeftovers();
    if (!catcher.SignIn(member, Settings().LoginPassword())) {
        printer.Error(QStringLiteral("the service refused the sign-in of member %1").arg(member));
        return ExitFailure;
    }
    printer.Print(QStringLiteral("signed-in"), member, {{QStringLiteral("member"), member}});
    // Event lines start only now, after the sign-in line.
    reportEvents(catcher, printer);

    QEventLoop loop;
    int exitCode = 0;
    bool stopping = false;
    // One stop step is shared by the signal, the time limit and a refused new sign-in.
    const auto stop = [&catcher, &loop, &printer, &stopping](const QString &why) {
        // Filing runs the event loop: a second signal may arrive meanwhile.
        if (std::exchange(stopping, true))
            return;
        printer.Print(QStringLiteral("stopped"), why, {{QStringLiteral("reason"), why}});
        // What records now is finished and filed as a stopped recording:
        // kept or deleted by the minimum length, never left unfiled.
        catcher.FinishNow();
        loop.quit();
    };
    // The loop is the context object, so the connection ends if the loop goes first.
    QObject::connect(&stopSignals, &StopSignals::received, &loop, [&] { stop(QStringLiteral("signal")); });
    // The session may run out: sign in again with the stored member.
    QObject::connect(&catcher, &Catcher::loginRequested, &loop, [&] {
        // On failure the exit code becomes the failure code and the run stops; on success it
        // simply goes on.
        if (catcher.SignIn(member, Settings().LoginPassword())) {
            printer.Print(QStringLiteral("signed-in"), member, {{QStringLiteral("member"), member}});
            return;
        }
        printer.Error(QStringLiteral("the service refused the sign-in of member %1").arg(member));
        exitCode = ExitFailure;
        stop(QStringLiteral("sign-in refused"));
    });
    QTimer cycle;
    cycle.setInterval(kCycleMs);
    // Each timeout starts one search.
    QObject::connect(&cycle, &QTimer::timeout, &catcher, &Catcher::Tick);
    // The first search once the wish list page is there; then every 30 s.
    QObject::connect(&catcher, &Catcher::wishListLoaded, &loop, [&] {
        // Only the first wishListLoaded starts the timer and searches at once; the active check
        // keeps later loads from adding extra searches.
        if (!cycle.isActive()) {
            cycle.start();
            catcher.Tick();
        }
    });
    // A finished song restarts the 30-second clock, as in the window.
    QObject::connect(&catcher, &Catcher::radioIdle, &cycle, [&cycle] {
        // start() on an active timer restarts its countdown, so the next search comes 30 s after
        // the song. Before the first wish list the timer stays stopped.
        if (cycle.isActive())
            cycle.start();
    });
    // Example: --minutes 1.5 stops after 90000 ms; any fraction of a millisecond is cut off.
    if (minutes > 0)
        QTimer::singleShot(qint64(minutes * 60000), &loop, [&] { stop(QStringLiteral("time is up")); });
    loop.exec();
    // A signal or the time limit ends with 0; only a refused new sign-in sets the failure code.
    return exitCode;
}

} // namespace wc::cli
