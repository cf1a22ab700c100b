/*
 * Implements the scan command. Each path given is opened once. A song is read by the MPEG audio
 * analyser into a SongLine and printed as a tab-separated or JSON line. A folder goes to
 * SongFolderWalker, whose two callbacks come back into ScanPath for each entry and into Fail for
 * each error. One LibraryScan keeps the analyser, the walker and the failure flag across all
 * arguments, so one bad song anywhere makes the exit code 1. Songs go to stdout through fwrite and
 * failures to stderr, with stdout flushed first so the two keep their order.
 */
#include "app/cli/ScanCommand.h"

#include "app/cli/CliSupport.h"
#include "library/SongFolderWalker.h"
#include "metadata/MPEGaudio.h"
#include "metadata/SongEndsFile.h"

#include <QFile>

#include <cmath>
#include <cstdio>

namespace wc::cli {

namespace {

constexpr const char *Usage = "usage: wavecatchery-cli scan FOLDER|FILE... [--jsonl]\n"
                              "  prints one line per song: path, artist, title, album, duration (m:ss), bit rate and\n"
                              "  sample rate, separated by tabs; with --jsonl one JSON object per line (Path, Artist,\n"
                              "  Title, Album, Duration in seconds, BitRate in kbit/s, SampleRate in Hz).\n"
                              "  A folder is read with all the folders below it: its .mp3 files, hidden ones passed\n"
                              "  over. A song that cannot be read is named on stderr; the scan goes on and ends with\n"
                              "  exit code 1.\n";

// One song's printed values, filled by LineOf.
struct SongLine {
    QString path;
    QString artist;
    QString title;
    QString album;
    double seconds = 0;
    int bitRate = 0;    // kbit/s
    int sampleRate = 0; // Hz
};

// The file's own texts: ID3v2 where it has one, ID3v1 where it has not.
QString Held(const QString &v2, const QString &v1) { return v2.isEmpty() ? v1 : v2; }

// Each text falls back field by field, so a file with an ID3v2 title but only an ID3v1 artist
// prints both. A NaN or infinite duration becomes 0, so both output forms still print a number.
SongLine LineOf(const QString &path, const TMPEGaudio &analyser)
{
    const TID3v2 &v2 = analyser.ID3v2();
    const TID3v1 &v1 = analyser.ID3v1();
    const double seconds = analyser.Duration();
    return {path, Held(v2.Artist(), v1.Artist()), Held(v2.Title(), v1.Title()), Held(v2.Album(), v1.Album()),
        std::isfinite(seconds) ? seconds : 0, analyser.BitRate(), analyser.SampleRate()};
}

// The value is cut toward zero and the seconds padded to two digits: 125.9 gives whole 125,
// printed as 2:05.
QString MinutesAndSeconds(double seconds)
{
    const qint64 whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Tabs and line breaks in a tag would split the line; they are shown
// escaped, as every control character is.
QByteArray PlainLine(const SongLine &song)
{
    const QChar tab(u'\t');
    return (TerminalSafe(song.path) + tab + TerminalSafe(song.artist) + tab + TerminalSafe(song.title) + tab
        + TerminalSafe(song.album) + tab + MinutesAndSeconds(song.seconds) + tab + QString::number(song.bitRate)
        + QLatin1String(" kbit/s") + tab + QString::number(song.sampleRate) + QLatin1String(" Hz\n"))
        .toUtf8();
}

void AppendJsonString(QByteArray &out, const QString &text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        // char may be signed, so the comparison with 0x20 uses the unsigned byte; otherwise UTF-8
        // continuation bytes would count as negative and be escaped.
        const auto byte = uchar(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Written here rather than through QJsonObject: the keys keep the order of
// the plain line, path first, and no map of them is built for every song.
QByteArray JsonLine(const SongLine &song)
{
    QByteArray line;
    line.reserve(256);
    // Each call appends the key with its leading separator, then the escaped value.
    const auto text = [&line](const char *key, const QString &value) {
        line += key;
        AppendJsonString(line, value);
    };
    text("{\"Path\":", song.path);
    text(",\"Artist\":", song.artist);
    text(",\"Title\":", song.title);
    text(",\"Album\":", song.album);
    // Three decimals are always printed: 125.9 gives 125.900.
    line += ",\"Duration\":" + QByteArray::number(song.seconds, 'f', 3);
    line += ",\"BitRate\":" + QByteArray::number(song.bitRate);
    line += ",\"SampleRate\":" + QByteArray::number(song.sampleRate) + "}\n";
    return line;
}

// The lines go straight to stdout's buffer: a large library gives
// megabytes of them, which need no second conversion on the way.
void Print(const QByteArray &line) { std::fwrite(line.constData(), 1, size_t(line.size()), stdout); }

// The walker is built in the initializer with lambdas capturing this, so its callbacks always
// reach this very object. The analyser is reused song after song.
class LibraryScan {
public:
    explicit LibraryScan(bool jsonl)
        : m_jsonl(jsonl)
        , m_walker([this](const QByteArray &path) { ScanPath(path); },
              [this](const QByteArray &path, const QString &reason) { Fail(path, reason); })
    {
    }

    // A song, or a folder to walk; the one open tells which.
    void ScanPath(const QByteArray &path)
    {
        // Opening decides the kind of path. A failed open that reports a folder is walked, and any
        // other failed open is a failure with the file's error text.
        SongEndsFile file;
        if (file.Open(path))
            ScanSong(path, file);
        else if (file.IsFolder())
            m_walker.Walk(path);
        else
            Fail(path, file.errorString());
    }

    bool AnyFailed() const { return m_anyFailed; }

private:
    void ScanSong(const QByteArray &path, SongEndsFile &file)
    {
        // A load that fails and a load that finds no MPEG frame are reported apart, and neither
        // prints a song line.
        if (!m_analyser.LoadFromDevice(file)) {
            Fail(path, QStringLiteral("not an MP3 file (shorter than its tags) or a read failed"));
            return;
        }
        if (!m_analyser.Frame().Found) {
            Fail(path, QStringLiteral("not an MP3 file (no MPEG audio frame found)"));
            return;
        }
        // The path stays as bytes for opening and is decoded only for display.
        const SongLine song = LineOf(QFile::decodeName(path), m_analyser);
        Print(m_jsonl ? JsonLine(song) : PlainLine(song));
    }

    void Fail(const QByteArray &path, const QString &reason)
    {
        // Setting the flag makes the command end with exit code 1 while the scan goes on. Flushing
        // stderr at once puts the message between the song lines around it.
        m_anyFailed = true;
        std::fflush(stdout); // the message follows the songs before it
        Err() << "scan: " << TerminalSafe(QFile::decodeName(path)) << ": " << reason << '\n';
        Err().flush();
    }

    bool m_jsonl = false;
    bool m_anyFailed = false;
    TMPEGaudio m_analyser;
    SongFolderWalker m_walker;
};

} // namespace

// --help or -h anywhere wins over every other argument. Otherwise jsonl is the only flag, no
// option takes a value, and at least one path is needed; if not, usage is printed and ExitUsage
// returned.
int ScanCommand(const QStringList &args)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        Out() << Usage;
        return 0;
    }
    Options options;
    QString error;
    if (!ParseOptions(args, {}, {"jsonl"}, options, error) || options.positional.isEmpty()) {
        Err() << "scan: " << (error.isEmpty() ? QStringLiteral("expected a FOLDER or FILE") : error) << '\n' << Usage;
        return ExitUsage;
    }
    LibraryScan scan(options.flags.contains(QLatin1String("jsonl")));
    // Every argument is tried, even after one fails.
    for (const QString &path : std::as_const(options.positional))
        scan.ScanPath(QFile::encodeName(path));
    // All buffered song lines are out before the exit code is returned.
    std::fflush(stdout);
    return scan.AnyFailed() ? ExitFailure : 0;
}

} // namespace wc::cli
