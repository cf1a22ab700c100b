/*
 * Parses the gain command's options, gathers the given songs into lists, and runs each list
 * through either the mp3gain wrapper or the ReplayGain analyser, printing one compact JSON line
 * per song on stdout as each result arrives. Lists keeps each playlist as its own list and
 * collects the loose songs into one final list, so with --album each playlist and the loose songs
 * are figured as separate albums. The mp3gain path reports through a per-song callback set before
 * Process runs; the ReplayGain path analyses a whole list, then writes and prints each song's
 * figures. The exit code is 0 only when every song in every list succeeded.
 */
#include "app/cli/GainCommand.h"

#include "app/cli/CliSupport.h"
#include "gain/MP3Gain.h"
#include "gain/ReplayGain.h"
#include "library/PlayList.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace wc::cli {

namespace {

constexpr const char *GainUsage
    = "usage: wavecatchery-cli gain FILE|PLAYLIST... [--undo] [--analyse] [--replaygain [--album]]\n"
      "  evens out the loudness of the songs (mp3gain, each song's change kept in its comment's\n"
      "  gain code), or with --undo takes the recorded changes back; --analyse only measures.\n"
      "  --replaygain writes ReplayGain 2.0 track figures (with --album also the album's, each\n"
      "  playlist and the loose songs counting as one album) as tag frames, the audio untouched;\n"
      "  with --analyse nothing is written. One JSON line per song on stdout.\n";

// A playlist file names its songs; any other file is a song.
bool IsPlaylist(const QString &file) { return QFileInfo(file).suffix().compare("m3u", Qt::CaseInsensitive) == 0; }

// The songs of each list given, and the loose songs as one more list.
std::vector<std::unique_ptr<TPlayList>> Lists(const QStringList &given)
{
    // Playlists come in the order given; the loose songs, if any, are appended last.
    std::vector<std::unique_ptr<TPlayList>> lists;
    auto loose = std::make_unique<TPlayList>();
    // Both duplicate flags are set on every list built here, so repeated paths or titles are kept
    // rather than dropped before the gain work.
    loose->AllowDuplicatePaths = loose->AllowDuplicateTitles = true;
    for (const QString &file : given) {
        if (!IsPlaylist(file)) {
            // Stored as an absolute path, so the entry does not depend on the current folder.
            loose->AddFile(QFileInfo(file).absoluteFilePath());
            continue;
        }
        auto list = std::make_unique<TPlayList>();
        list->AllowDuplicatePaths = list->AllowDuplicateTitles = true;
        // Load problems are only reported; the list is still processed with whatever entries did
        // load.
        list->LoadFromFile(file);
        for (const QString &problem : list->LoadProblems())
            Err() << "gain: " << TerminalSafe(file) << ": " << problem << '\n';
        lists.push_back(std::move(list));
    }
    // An empty loose list is dropped, so a run of only playlists gets no extra empty album.
    if (loose->Count() > 0)
        lists.push_back(std::move(loose));
    return lists;
}

void PrintLine(const QJsonObject &object) { Out() << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n'; }

// Rounds to a number of decimals, e.g. Rounded(-7.4567, 2): scale 100, round(-745.67) = -746,
// divided by 100 gives -7.46.
double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QJsonObject GainLine(const GainResult &result, const QString &mode)
{
    QJsonObject line {{"file", result.file}, {"mode", mode}, {"ok", result.ok}, {"changed", result.changed},
        {"gain_code", result.gainCode}, {"change", result.change}};
    // Loudness and peak appear only for a positive peak; otherwise the line carries just the gain
    // fields.
    if (result.peak > 0) {
        line.insert("loudness_db", Rounded(result.loudness, 2));
        line.insert("peak", Rounded(result.peak, 6));
    }
    if (!result.error.isEmpty())
        line.insert("error", result.error);
    return line;
}

QJsonObject ReplayGainLine(const ReplayGainFigures &figures)
{
    QJsonObject line {{"file", figures.file}, {"mode", "replaygain"}, {"ok", figures.ok}, {"written", figures.written}};
    // Track figures are shown only for a successful analysis, while album figures follow hasAlbum
    // alone.
    if (figures.ok) {
        line.insert("loudness_lufs", Rounded(figures.loudness, 2));
        line.insert("track_gain_db", Rounded(figures.trackGain, 2));
        line.insert("track_peak", Rounded(figures.trackPeak, 6));
    }
    if (figures.hasAlbum) {
        line.insert("album_gain_db", Rounded(figures.albumGain, 2));
        line.insert("album_peak", Rounded(figures.albumPeak, 6));
    }
    if (!figures.error.isEmpty())
        line.insert("error", figures.error);
    return line;
}

bool RunReplayGain(TPlayList &list, bool album, bool write)
{
    QStringList files;
    // One slot per entry is kept, an empty string where the entry cannot be selected, so positions
    // stay aligned with the list.
    for (int i = 0; i < list.Count(); ++i)
        files.append(list.SelectEntry(i) ? list.FullPath() : QString());
    bool allOk = true;
    for (ReplayGainFigures &figures : ReplayGain::Analyse(files, album)) {
        if (figures.ok && write)
            ReplayGain::Write(figures);
        // With writing on, a song counts as ok only if it was analysed and also written; with
        // --analyse only the analysis matters.
        allOk = allOk && figures.ok && (figures.written || !write);
        PrintLine(ReplayGainLine(figures));
        // Flushed per song so each line shows up while the rest are still being processed.
        Out().flush();
    }
    return allOk;
}

bool RunMp3Gain(TMP3Gain &gain, TPlayList &list, GainMode mode)
{
    const QString name = mode == GainMode::Apply ? "apply" : mode == GainMode::Undo ? "undo" : "analyse";
    bool allOk = true;
    // The callback captures allOk and name by reference, so it is only valid while this function
    // runs; Process is called within it.
    gain.OnSongDone = [&](const GainResult &result) {
        allOk = allOk && result.ok;
        PrintLine(GainLine(result, name));
        Out().flush();
    };
    gain.Process(list, mode);
    return allOk;
}

} // namespace

int GainCommand(const QStringList &args)
{
    Options options;
    QString error;
    if (!ParseOptions(args, {}, {"undo", "analyse", "replaygain", "album"}, options, error)) {
        Err() << "gain: " << error << '\n' << GainUsage;
        return ExitUsage;
    }
    if (options.help)
        return AnswerHelp(GainUsage);
    const bool undo = options.flags.contains("undo");
    const bool analyse = options.flags.contains("analyse");
    const bool replayGain = options.flags.contains("replaygain");
    const bool album = options.flags.contains("album");
    // Rejects runs with no songs, --undo combined with --analyse or --replaygain, and --album
    // without --replaygain; e.g. "gain --album a.mp3" is a usage error.
    if (options.positional.isEmpty() || (undo && (analyse || replayGain)) || (album && !replayGain)) {
        Err() << "gain: expected songs or playlists; --undo goes alone, --album only with --replaygain\n" << GainUsage;
        return ExitUsage;
    }
    // The mp3gain wrapper is created and checked only when it is needed, so --replaygain works
    // without mp3gain available.
    std::unique_ptr<TMP3Gain> gain;
    if (!replayGain) {
        gain = std::make_unique<TMP3Gain>();
        if (!gain->Available()) {
            Err() << "gain: mp3gain cannot be run: " << gain->LastError() << '\n';
            return ExitFailure;
        }
    }
    // --undo wins over --analyse; plain runs apply. The ReplayGain path ignores mode and uses
    // !analyse as its write switch instead.
    const GainMode mode = undo ? GainMode::Undo : analyse ? GainMode::Analyse : GainMode::Apply;
    bool allOk = true;
    for (const auto &list : Lists(options.positional)) {
        const bool ok = replayGain ? RunReplayGain(*list, album, !analyse) : RunMp3Gain(*gain, *list, mode);
        // ok is computed before the &&, so every list is still processed after an earlier one
        // fails.
        allOk = allOk && ok;
    }
    return allOk ? 0 : ExitFailure;
}

} // namespace wc::cli
