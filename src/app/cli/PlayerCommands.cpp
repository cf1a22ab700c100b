/*
 * Implements devices, play and record on top of the BASS-based player. play and the copy mode of
 * record drive a TQSBASSPlayer through callbacks and a local event loop that quits when the
 * channel closes or when the time left by a RunLimit runs out. The encode mode of record instead
 * writes a temporary settings file, installs it as the program's settings for the length of the
 * call, and runs a RecordingSession on one added station until it reports a finished song or time
 * runs out. Finished recordings' paths go to stdout; errors go to stderr, and so do titles while
 * recording, though play prints them to stdout.
 */
#include "app/cli/PlayerCommands.h"

#include "app/cli/CliSupport.h"
#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "metadata/Normalise.h"
#include "recorder/NullMixer.h"
#include "recorder/QSBass.h"
#include "recorder/RecordingSession.h"
#include "recorder/engine/DeviceFactory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace wc::cli {

namespace {

const char *stateName(TBassChannelStatus state)
{
    switch (state) {
    case csClose: return "closed";
    case csReady: return "ready";
    case csActive: return "playing";
    case csStopped: return "stopped";
    case csPaused: return "paused";
    }
    return "?";
}

// A station's title as the stem of a recording in `folder`: the naming rule
// of every recording (characters file systems refuse become "_", the stem is
// cut at a character boundary to leave room in the file system's 255 bytes
// for the extension and a counter), and an existing file is never replaced:
// the next free name is taken.
QString recordingStem(const QString &folder, const QString &title, const QString &extension)
{
    // The title is made file-system safe and cut to 128 before a free name is looked for.
    const QString stem = CutFileStem(SafeFileNamePart(title), 128);
    // UniqueFileName gives a full path that does not exist yet; only its stem is returned, since
    // the caller uses it as a name without folder or extension.
    return QFileInfo(UniqueFileName(folder + QLatin1Char('/') + stem + extension)).completeBaseName();
}

bool secondsOption(const Options &options, double &seconds)
{
    bool ok = true;
    // No --seconds means 0 (no limit); a non-number or a negative value fails, which callers treat
    // as a usage error.
    seconds = options.values.value(QStringLiteral("seconds"), QStringLiteral("0")).toDouble(&ok);
    return ok && seconds >= 0;
}

// --seconds bounds the whole run, the opening of the station included.
class RunLimit {
public:
    explicit RunLimit(double seconds)
        : m_seconds(seconds)
    {
        m_clock.start();
    }
    // The opening may take no longer than the whole run may.
    int OpenTimeoutMs(int playerLimit) const
    {
        // E.g. --seconds 2.5 with a 10000 ms player limit gives min(10000, 2500) = 2500 ms; 0.0004
        // s gives int(0.4) = 0, raised to 1 ms; no limit keeps the player's own.
        return m_seconds > 0 ? qMin(playerLimit, qMax(1, int(m_seconds * 1000))) : playerLimit;
    }
    // What is left of the run for the loop (0: no limit).
    double Left() const { return m_seconds > 0 ? qMax(0.001, m_seconds - m_clock.elapsed() / 1000.0) : 0.0; }

private:
    double m_seconds;
    QElapsedTimer m_clock;
};

// Runs the event loop until quit is called or the given seconds pass (0: no limit).
void runFor(QEventLoop &loop, double seconds)
{
    // The timer is tied to the loop, so it cannot fire after the loop is gone.
    if (seconds > 0)
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void reportErrors(TQSBASSPlayer &player, bool &failed)
{
    // Every error is printed and sets failed, which callers check so they do not add a second,
    // generic message.
    player.OnError = [&failed](int code, const QString &text, bool &) {
        Err() << "error " << code << ": " << TerminalSafe(text) << '\n';
        Err().flush();
        failed = true;
    };
}

// Records a station the way the catcher does, through the recording session
// and its rules, with settings of its own: the folder and bit rate from the
// command line, "no sound" as the output, no limit but the caller's.
int recordWithSession(const QString &source, const QString &folder, int rateIndex, const RunLimit &limit)
{
    // The temporary folder and its settings file are removed when this function returns.
    QTemporaryDir temp;
    const QString ini = temp.filePath(QStringLiteral("record.ini"));
    QFile file(ini);
    if (!temp.isValid() || !file.open(QIODevice::WriteOnly)) {
        Err() << "record: cannot write a settings file in the temporary folder\n";
        return ExitFailure;
    }
    // Bitrate receives the index into the bit rate table, not kbit/s; the output is the "No sound"
    // device.
    file.write(QStringLiteral("[PATHES]\nMusic=%1\n[RECORDER]\nVirtualDevice=1\nAutoBitrate=0\nBitrate=%2\n"
                              "Device=No sound\nMaxSongMinutes=1440\n")
                   .arg(folder)
                   .arg(rateIndex)
                   .toUtf8());
    file.close();
    // The -INIPATH arguments point the settings at the file just written.
    TZephraSettings settings(SettingsEnvironment::fromSystem(FindProgramFolder(), {QStringLiteral("-INIPATH"), ini}));
    InstallSettings(&settings);
    // The guard is declared after settings, so it uninstalls the global settings on every return
    // path before the local settings object is destroyed.
    const auto uninstall = qScopeGuard([] { InstallSettings(nullptr); });
    if (!settings.LameExists()) {
        Err() << "record: the encoder (lame) could not be started\n";
        return ExitFailure;
    }

    RecordingSession session(std::make_unique<TNullMixer>());
    // The opening of the station is bounded by the run's limit as well.
    session.Radio().Player().OpenTimeoutMs = limit.OpenTimeoutMs(session.Radio().Player().OpenTimeoutMs);
    session.Stations().Add(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")),
        QStringLiteral("Recording"), source);
    session.Stations().Select(0);
    QEventLoop loop;
    QString recorded;
    bool finished = false;
    // The first finished song ends the run: its path is kept and the loop quits.
    QObject::connect(&session, &RecordingSession::songRecorded, &loop, [&](const QString &songFile) {
        recorded = songFile;
        finished = true;
        loop.quit();
    });
    // Tuning may already report a finished song; one with an empty path is treated as a station
    // that could not be opened.
    if (session.TuneCurrent() != RecordingSession::TuneResult::Tuned || (finished && recorded.isEmpty())) {
        Err() << "record: " << source << ": cannot be opened\n";
        return ExitFailure;
    }
    // The loop runs only if no song has finished during tuning.
    if (!finished)
        runFor(loop, limit.Left());
    // Time is up: the song so far is complete, as when the member stops.
    if (!finished)
        session.FinishSong();
    // An empty path or a zero-byte file counts as nothing recorded.
    if (recorded.isEmpty() || QFileInfo(recorded).size() == 0) {
        Err() << "record: nothing was recorded\n";
        return ExitFailure;
    }
    Out() << recorded << '\n';
    return 0;
}

constexpr const char *DevicesUsage = "usage: wavecatchery-cli devices\n"
                                     "  lists the output and capture devices with their numbers (0 is \"No sound\")\n";
constexpr const char *PlayUsage
    = "usage: wavecatchery-cli play FILE|URL [--device N] [--seconds S]\n"
      "  plays a song or a station on output device N (default 0, \"No sound\"), printing state changes\n"
      "  and titles; --seconds ends it after S seconds\n";
constexpr const char *RecordUsage
    = "usage: wavecatchery-cli record URL [--mode encode|copy] [--dir DIR] [--seconds S] [--bitrate K]\n"
      "  records a stream into DIR (default: the current folder), printing each finished file:\n"
      "  encode (default) re-encodes with lame at K kbit/s, copy keeps the stream's bytes, split at its\n"
      "  title announcements\n";

} // namespace

int DevicesCommand(const QStringList &args)
{
    if (AsksForHelp(args))
        return AnswerHelp(DevicesUsage);
    if (!args.isEmpty()) {
        Err() << DevicesUsage;
        return ExitUsage;
    }
    Out() << "Output devices:\n";
    // Devices are listed with the numbers the --device option takes.
    for (const auto &device : engine::OutputDevices())
        Out() << "  " << device.index << ": " << device.name << '\n';
    Out() << "Capture devices:\n";
    const auto capture = engine::CaptureDevices();
    if (capture.isEmpty())
        Out() << "  (none)\n";
    for (const auto &device : capture)
        Out() << "  " << device.index << ": " << device.name << " [" << device.lines.join(QStringLiteral(", "))
              << "]\n";
    return 0;
}

int PlayCommand(const QStringList &args)
{
    Options options;
    QString error;
    double seconds = 0;
    const bool parsed = ParseOptions(args, {"device", "seconds"}, {}, options, error);
    if (options.help)
        return AnswerHelp(PlayUsage);
    if (!parsed || options.positional.size() != 1 || !secondsOption(options, seconds)) {
        Err() << "play: " << (error.isEmpty() ? QStringLiteral("expected FILE or URL") : error) << '\n' << PlayUsage;
        return ExitUsage;
    }
    const QString source = options.positional.first();
    // A source the player does not classify must be an existing file.
    if (TQSBASSPlayer::Classify(source) == ckNone && !QFileInfo::exists(source)) {
        Err() << "play: " << source << ": no such file\n";
        return ExitFailure;
    }
    const RunLimit limit(seconds);
    TQSBASSPlayer player;
    player.OpenTimeoutMs = limit.OpenTimeoutMs(player.OpenTimeoutMs);
    bool failed = false;
    reportErrors(player, failed);
    // No --device, or a non-number, gives 0.
    const int device = options.values.value(QStringLiteral("device"), QStringLiteral("0")).toInt();
    if (!player.SelectOutputDevice(device))
        return ExitFailure;
    QEventLoop loop;
    bool played = false;
    // played records whether the channel was ever active; a close queues the quit so it runs after
    // the callback returns, and it still takes effect if the close comes before the loop starts.
    player.OnStateChange = [&loop, &played](int channel, TBassChannelStatus state) {
        Out() << "state " << channel << ": " << stateName(state) << '\n';
        Out().flush();
        played = played || state == csActive;
        if (state == csClose)
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
    };
    player.OnICYStation = [](int, const QString &name, const QString &genre, const QString &url, int bitrate) {
        Out() << "station: " << TerminalSafe(name) << " (" << TerminalSafe(genre) << ", " << TerminalSafe(url) << ", "
              << bitrate << " kbit/s)\n";
        Out().flush();
    };
    player.OnICYTitle = [](int, const QString &title) {
        Out() << "title: " << TerminalSafe(title) << '\n';
        Out().flush();
    };
    if (!player.OpenAndPlay(source)) {
        // When OnError already reported why, no second message is printed.
        if (!failed)
            Err() << "play: " << source << ": cannot be played\n";
        return ExitFailure;
    }
    runFor(loop, limit.Left());
    // The callback is cleared first, so the stop itself prints no state line and queues no quit.
    player.OnStateChange = nullptr;
    player.Stop();
    // A station that drops after playing is reported, but it did play.
    return played ? 0 : ExitFailure;
}

int RecordCommand(const QStringList &args)
{
    Options options;
    QString error;
    double seconds = 0;
    const bool parsed = ParseOptions(args, {"mode", "dir", "seconds", "bitrate"}, {}, options, error);
    if (options.help)
        return AnswerHelp(RecordUsage);
    if (!parsed || options.positional.size() != 1 || !secondsOption(options, seconds)) {
        Err() << "record: " << (error.isEmpty() ? QStringLiteral("expected URL") : error) << '\n' << RecordUsage;
        return ExitUsage;
    }
    // encode is the default mode.
    const QString mode = options.values.value(QStringLiteral("mode"), QStringLiteral("encode"));
    if (mode != QLatin1String("encode") && mode != QLatin1String("copy")) {
        Err() << "record: --mode must be encode or copy\n";
        return ExitUsage;
    }
    // The folder defaults to the current one and is made absolute; mkpath creates it if needed.
    const QString folder = QDir(options.values.value(QStringLiteral("dir"), QDir::currentPath())).absolutePath();
    if (!QDir().mkpath(folder)) {
        Err() << "record: cannot create " << folder << '\n';
        return ExitFailure;
    }
    static const int rates[] = {32, 64, 96, 128, 160, 192, 224, 256, 288, 320};
    const int kbps = options.values.value(QStringLiteral("bitrate"), QStringLiteral("128")).toInt();
    // E.g. --bitrate 128 is found at index 3, which is what the session gets; a non-number becomes
    // 0, is not found, and is a usage error.
    const auto rate = std::find(std::begin(rates), std::end(rates), kbps);
    if (rate == std::end(rates)) {
        Err() << "record: --bitrate must be one of 32 64 96 128 160 192 224 256 288 320\n";
        return ExitUsage;
    }

    const QString source = options.positional.first();
    const RunLimit limit(seconds);
    if (mode == QLatin1String("encode"))
        return recordWithSession(source, folder, int(rate - std::begin(rates)), limit);

    // A raw copy of the stream, split at its title announcements.
    TQSBASSPlayer player;
    player.OpenTimeoutMs = limit.OpenTimeoutMs(player.OpenTimeoutMs);
    bool failed = false;
    reportErrors(player, failed);
    // Device 0 is "No sound", so the copy is made without playing aloud.
    player.SelectOutputDevice(0);
    player.RecordPath = folder;
    player.CopyPath = folder;
    QEventLoop loop;
    player.OnStateChange = [&loop](int, TBassChannelStatus state) {
        if (state == csClose)
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
    };
    player.OnICYTitle = [](int, const QString &title) {
        Err() << "title: " << TerminalSafe(title) << '\n';
        Err().flush();
    };
    // Each new song's file name is replaced by the recording naming rule, so an existing file is
    // never replaced.
    player.OnRecorderNewSong = [&player, folder](int, QString &, QString &name, bool &) {
        name = recordingStem(folder, name, player.CopyExt);
    };
    int written = 0;
    // Only files holding bytes are printed and counted.
    player.OnRecorderEndSong = [&written](int, const QString &file) {
        if (!file.isEmpty() && QFileInfo(file).size() > 0) {
            Out() << file << '\n';
            Out().flush();
            ++written;
        }
    };
    if (!player.Open(source)) {
        if (!failed)
            Err() << "record: " << source << ": cannot be opened\n";
        return ExitFailure;
    }
    // CopyState is set before Play so the copy is in effect from the start of playback.
    player.CopyState = 1;
    player.Play();
    runFor(loop, limit.Left());
    player.OnStateChange = nullptr;
    // A station that goes away ends the recording; what was recorded stays.
    const QString last = player.CopyFile;
    player.StopStreamCopy();
    player.Stop();
    if (!last.isEmpty() && QFileInfo(last).size() > 0) {
        Out() << last << '\n';
        ++written;
    }
    // The run fails only when no file with bytes was written at all.
    if (written == 0) {
        Err() << "record: nothing was recorded\n";
        return ExitFailure;
    }
    return 0;
}

} // namespace wc::cli
