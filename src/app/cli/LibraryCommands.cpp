/*
 * Implements four commands that inspect or change songs, playlists and text. info and tag first
 * check a path with readableSong, which leaves the file loaded in a TMPEGaudio analyser whose tags
 * and frame data are then read; info also builds a one-song TPlayList to show the entry as the
 * playlist would present it. playlist loads a list, optionally sorts it, and prints every entry,
 * selecting each in turn because entryJson reads the playlist's current selection. text passes its
 * argument to the normalising functions and prints the result as plain text. JSON goes to stdout
 * in indented form, errors to stderr.
 */
#include "app/cli/LibraryCommands.h"

#include "app/cli/CliSupport.h"
#include "library/PlayList.h"
#include "metadata/ID3v1.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "metadata/Normalise.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wc::cli {

namespace {

// Copies the ID3v1 reader's fields one to one into a JSON object, Exists included, so a missing
// tag still yields an object.
QJsonObject id3v1Json(const TID3v1 &tag)
{
    return {{"Exists", tag.Exists()}, {"Version", tag.Version()}, {"Title", tag.Title()}, {"Artist", tag.Artist()},
        {"Album", tag.Album()}, {"Year", tag.Year()}, {"Comment", tag.Comment()}, {"Track", tag.Track()},
        {"GenreID", tag.GenreID()}};
}

// Same as the ID3v1 form, for the ID3v2 fields, with both the numeric track and its text form.
QJsonObject id3v2Json(const TID3v2 &tag)
{
    return {{"Exists", tag.Exists()}, {"VersionID", tag.VersionID()}, {"Size", tag.Size()}, {"Title", tag.Title()},
        {"Artist", tag.Artist()}, {"Album", tag.Album()}, {"Track", tag.Track()}, {"TrackString", tag.TrackString()},
        {"Year", tag.Year()}, {"Genre", tag.Genre()}, {"Comment", tag.Comment()}, {"Composer", tag.Composer()},
        {"Encoder", tag.Encoder()}, {"Rights", tag.Rights()}, {"Language", tag.Language()}, {"Link", tag.Link()}};
}

QJsonObject mpegJson(const TMPEGaudio &mpeg)
{
    // Bit rate, duration and channel mode come from the analyser; the VBR header and first-frame
    // details are nested as their own objects.
    const VBRData &vbr = mpeg.VBR();
    const FrameInfo &frame = mpeg.Frame();
    return {{"FileLength", double(mpeg.FileLength())}, {"BitRate", mpeg.BitRate()}, {"SampleRate", mpeg.SampleRate()},
        {"ChannelMode", mpeg.ChannelMode()}, {"Duration", mpeg.Duration()},
        {"VBR", QJsonObject {{"Found", vbr.Found}, {"ID", vbr.ID}, {"Frames", vbr.Frames}, {"Bytes", vbr.Bytes}}},
        {"Frame",
            QJsonObject {{"Found", frame.Found}, {"Position", frame.Position}, {"Version", frame.Version},
                {"Layer", frame.Layer}}}};
}

// The entry of the current selection, as the playlist shows it.
QJsonObject entryJson(TPlayList &list)
{
    // Reads whatever entry is selected, so callers must select first; DisplayLine is asked for
    // with CurrentIndex() + 1, a 1-based number, and Duration is turned from days into whole
    // seconds.
    return {{"Title", list.Title()}, {"Artist", list.Artist()}, {"Album", list.Album()}, {"Year", list.Year()},
        {"Genre", list.Genre()}, {"Comment", list.Comment()}, {"Path", list.FullPath()},
        {"Duration", DaysToWholeSeconds(list.Duration())}, {"BitRate", list.BitRate()},
        {"SampleRateKHz", list.SampleRateKHz()}, {"ChannelMode", list.ChannelMode()}, {"FileExists", list.FileExists()},
        {"FileLength", list.FileLength()}, {"Rating", list.Rating()}, {"Situation", list.Situation()},
        {"Gain", list.Gain()}, {"DisplayLine", list.DisplayLine(list.CurrentIndex() + 1)}};
}

// Checks that path names a readable MP3 file; error says why not.
bool readableSong(const QString &path, TMPEGaudio &analyser, QString &error)
{
    // Checks run in order: existence, then regular readable file, then an MPEG frame found by the
    // analyser; e.g. a folder path exists but fails the second check with "cannot be read". On
    // success the analyser stays loaded for the caller.
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        error = QStringLiteral("%1: cannot be read").arg(path);
        return false;
    }
    if (!analyser.LoadFromFile(path) || !analyser.Frame().Found) {
        error = QStringLiteral("%1: not an MP3 file (no MPEG audio frame found)").arg(path);
        return false;
    }
    return true;
}

void printJson(const QJsonValue &value)
{
    // Arrays and objects need different QJsonDocument constructors; any other value goes through
    // toObject and prints as an empty object.
    Out() << (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                 .toJson(QJsonDocument::Indented);
}

constexpr const char *InfoUsage = "usage: wavecatchery-cli info FILE...\n"
                                  "  prints the tags, the MPEG data and the playlist entry of each song, as JSON\n";
constexpr const char *TagUsage
    = "usage: wavecatchery-cli tag FILE [--title T] [--artist A] [--album A] [--year Y] [--genre G]"
      " [--comment C] [--encoder E]\n"
      "  writes the tags of a song (ID3v2 and ID3v1); values not given keep what the file holds\n";
constexpr const char *PlaylistUsage
    = "usage: wavecatchery-cli playlist FILE [--format 0|4] [--sort KEY [--descending]]\n"
      "  prints the entries of a playlist as JSON; --format chooses the display line, --sort a key\n"
      "  (1 artist, 2 title, 3 duration, 4 path, 5 album, 6 bit rate, 7 rating, 8 list name,\n"
      "  0 order of adding)\n";
constexpr const char *TextUsage
    = "usage: wavecatchery-cli text normalise|normalise-dash|artist|title|name|various TEXT\n"
      "       wavecatchery-cli text token|captoken N TEXT\n"
      "  prints the program's normalised form of TEXT\n";

} // namespace

int InfoCommand(const QStringList &args)
{
    // Help is checked before emptiness, so "info --help" answers instead of failing.
    if (AsksForHelp(args))
        return AnswerHelp(InfoUsage);
    if (args.isEmpty()) {
        Err() << InfoUsage;
        return ExitUsage;
    }
    QJsonArray result;
    int code = 0;
    // A bad path is reported and marks the exit as failed, but the other paths are still printed;
    // if all fail an empty array is printed.
    for (const QString &path : args) {
        TMPEGaudio analyser;
        QString error;
        if (!readableSong(path, analyser, error)) {
            Err() << "info: " << error << '\n';
            code = ExitFailure;
            continue;
        }
        TPlayList list;
        QStringList lines;
        list.AttachStrings(&lines);
        // A fresh list per song with duplicates allowed, so the one song given is always added.
        list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
        list.AddFile(QFileInfo(path).absoluteFilePath());
        result.append(QJsonObject {{"File", path}, {"ID3v1", id3v1Json(analyser.ID3v1())},
            {"ID3v2", id3v2Json(analyser.ID3v2())}, {"MPEG", mpegJson(analyser)}, {"Entry", entryJson(list)}});
    }
    printJson(result);
    return code;
}

int TagCommand(const QStringList &args)
{
    const QStringList fields = {"title", "artist", "album", "year", "genre", "comment", "encoder"};
    Options options;
    QString error;
    const bool parsed = ParseOptions(args, fields, {}, options, error);
    // Help is answered before the parse result is looked at, so --help works even next to an
    // unknown option.
    if (options.help)
        return AnswerHelp(TagUsage);
    if (!parsed || options.positional.size() != 1) {
        Err() << "tag: " << (error.isEmpty() ? QStringLiteral("expected one FILE") : error) << '\n' << TagUsage;
        return ExitUsage;
    }
    const QString path = options.positional.first();
    TMPEGaudio analyser;
    if (!readableSong(path, analyser, error)) {
        Err() << "tag: " << error << '\n';
        return ExitFailure;
    }
    if (!QFileInfo(path).isWritable() && !QFileInfo(path).isReadable()) {
        Err() << "tag: " << path << ": cannot be written\n";
        return ExitFailure;
    }
    // What the file holds: ID3v2 first, ID3v1 where ID3v2 has nothing.
    const TID3v2 &v2 = analyser.ID3v2();
    const TID3v1 &v1 = analyser.ID3v1();
    // held picks the first non-empty text: the ID3v2 value, else the ID3v1 value.
    const auto held = [](const QString &a, const QString &b) { return a.isEmpty() ? b : a; };
    // A field given on the command line wins even when given as an empty string, since only its
    // presence is checked; that clears the field.
    const auto value = [&](const char *name, const QString &current) {
        return options.values.contains(QLatin1String(name)) ? options.values.value(QLatin1String(name)) : current;
    };
    // The ID3v1 genre number is turned into a name only when an ID3v1 tag exists, otherwise the
    // fallback is empty.
    const QString genre = held(v2.Genre(), v1.Exists() ? GenreNameOf(v1.GenreID()) : QString());
    // The encoder field does not keep what the file holds: with no --encoder it is written empty.
    // WriteTags takes artist, title, comment, album, year, genre, path, encoder in that order.
    const bool written
        = WriteTags(value("artist", held(v2.Artist(), v1.Artist())), value("title", held(v2.Title(), v1.Title())),
            value("comment", held(v2.Comment(), v1.Comment())), value("album", held(v2.Album(), v1.Album())),
            value("year", held(v2.Year(), v1.Year())), value("genre", genre), path, value("encoder", QString()));
    if (!written) {
        Err() << "tag: " << TerminalSafe(path)
              << ": the tags could not be written (the file or its folder is not writable, or the disk is full)\n";
        return ExitFailure;
    }
    return 0;
}

int PlaylistCommand(const QStringList &args)
{
    Options options;
    QString error;
    const bool parsed = ParseOptions(args, {"format", "sort"}, {"descending"}, options, error);
    if (options.help)
        return AnswerHelp(PlaylistUsage);
    if (!parsed || options.positional.size() != 1) {
        Err() << "playlist: " << (error.isEmpty() ? QStringLiteral("expected one FILE") : error) << '\n'
              << PlaylistUsage;
        return ExitUsage;
    }
    const QString path = options.positional.first();
    bool ok = true;
    // The format defaults to 0; anything other than 0 or 4, or a non-number, is a usage error.
    const int format = options.values.value("format", "0").toInt(&ok);
    if (!ok || (format != 0 && format != 4)) {
        Err() << "playlist: --format must be 0 or 4\n";
        return ExitUsage;
    }
    int key = 0;
    if (options.values.contains("sort")) {
        key = options.values.value("sort").toInt(&ok);
        // Accepted sort keys run from -1 to 8; without --sort the list keeps its loaded order.
        if (!ok || key < -1 || key > 8) {
            Err() << "playlist: --sort must be a key from -1 to 8 (1 artist, 2 title, 3 duration, 4 path, 5 album,"
                     " 6 bit rate, 7 rating, 8 list name, 0 order of adding)\n";
            return ExitUsage;
        }
    }
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        Err() << "playlist: " << path << ": no such file or not readable\n";
        return ExitFailure;
    }
    TPlayList list;
    QStringList lines;
    list.AttachStrings(&lines);
    list.DisplayFormat = format;
    // Load problems go to stderr but the entries that did load are still printed and the exit code
    // stays 0.
    list.LoadFromFile(path);
    for (const QString &problem : list.LoadProblems())
        Err() << "playlist: " << path << ": " << problem << '\n';
    if (options.values.contains("sort")) {
        // Descending must be set before Sort for it to take effect on this sort.
        if (options.flags.contains("descending"))
            list.SetDescending();
        list.Sort(key);
    }
    QJsonArray entries;
    for (int i = 0; i < list.Count(); ++i) {
        // Each entry is selected before entryJson, which reads the current selection.
        list.Select(i);
        QJsonObject entry = entryJson(list);
        // DisplayLine is replaced by the attached string list's line at the same index, or an
        // empty string if it holds none there.
        entry.insert("DisplayLine", lines.value(i));
        entries.append(entry);
    }
    printJson(entries);
    return 0;
}

int TextCommand(const QStringList &args)
{
    const auto usage = [] {
        Err() << TextUsage;
        return ExitUsage;
    };
    if (AsksForHelp(args))
        return AnswerHelp(TextUsage);
    // Every form needs at least a mode and a text.
    if (args.size() < 2)
        return usage();
    const QString how = args.at(0);
    if (how == QLatin1String("token") || how == QLatin1String("captoken")) {
        bool ok = false;
        // The token forms need exactly three arguments: mode, N and TEXT; e.g. "text token 2 abc"
        // gives n = 2, while "text token abc" leaves ok false and prints usage.
        const int n = args.size() == 3 ? args.at(1).toInt(&ok) : 0;
        if (!ok || n < 1)
            return usage();
        Out() << (how == QLatin1String("token") ? Token(args.at(2), n) : CapToken(args.at(2), n)) << '\n';
        return 0;
    }
    // The other forms take exactly one text; an unknown mode falls through to usage.
    if (args.size() != 2)
        return usage();
    const QString &text = args.at(1);
    if (how == QLatin1String("normalise"))
        Out() << Normalise(text, false) << '\n';
    else if (how == QLatin1String("normalise-dash"))
        Out() << Normalise(text, true) << '\n';
    else if (how == QLatin1String("artist"))
        Out() << NormaliseArtist(text) << '\n';
    else if (how == QLatin1String("title"))
        Out() << NormaliseTitle(text) << '\n';
    else if (how == QLatin1String("name"))
        Out() << CapitaliseName(text) << '\n';
    else if (how == QLatin1String("various"))
        Out() << (IsVariousArtists(text) ? "true" : "false") << '\n';
    else
        return usage();
    return 0;
}

} // namespace wc::cli
