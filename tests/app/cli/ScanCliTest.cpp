// `wavecatchery-cli scan` over folders of songs encoded and tagged here.

#include "metadata/ID3v1.h"
#include "metadata/ID3v2.h"
#include "support/CliRun.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using wc::test::TempDir;

namespace {

using ScanRun = wc::test::CliRun;

// Every run here is the scan command, and the other RunCli arguments are the same for each run.
ScanRun Scan(const QStringList &arguments) { return wc::test::RunCli(QStringList {"scan"} + arguments, {}, 20000); }

// Blank pieces are dropped, so a trailing newline adds no line.
QStringList Lines(const QString &text) { return text.split('\n', Qt::SkipEmptyParts); }

struct Tags {
    QString artist;
    QString title;
    QString album;
};

// A tone of `seconds` as constant bit rate MP3, with the tags given; each tag
// version is written only when it has a text.
QString WriteSong(const TempDir &dir, const QString &name, int rate, int channels, int kbps, double seconds,
    const Tags &v2Tags, const Tags &v1Tags = {})
{
    // lame encodes a 440 Hz sine wave of amplitude 0.3 at the given sample rate, channel count and
    // bit rate.
    const QByteArray audio
        = wc::test::EncodeMp3(wc::test::Sine(440, seconds, rate, channels, 0.3), rate, channels, kbps);
    EXPECT_FALSE(audio.isEmpty()) << "lame must be installed";
    const QString path = dir.write(name, audio);
    // ID3v2 is saved first, then ID3v1; a Tags with all three texts empty writes no tag of that
    // version.
    if (!v2Tags.artist.isEmpty() || !v2Tags.title.isEmpty() || !v2Tags.album.isEmpty()) {
        wc::TID3v2 v2;
        v2.SetArtist(v2Tags.artist);
        v2.SetTitle(v2Tags.title);
        v2.SetAlbum(v2Tags.album);
        EXPECT_TRUE(v2.SaveToFile(path));
    }
    if (!v1Tags.artist.isEmpty() || !v1Tags.title.isEmpty() || !v1Tags.album.isEmpty()) {
        wc::TID3v1 v1;
        v1.SetArtist(v1Tags.artist);
        v1.SetTitle(v1Tags.title);
        v1.SetAlbum(v1Tags.album);
        EXPECT_TRUE(v1.SaveToFile(path));
    }
    return path;
}

} // namespace

// Both forms give one line per song in name order, folders below included,
// with ID3v2 texts, ID3v1 texts where ID3v2 has none, and duration, bit rate
// and sample rate from the frames.
TEST(CliScan, OneLinePerSongWithTagsAndAudioProperties)
{
    TempDir dir;
    // The non-ASCII folder and file names check that paths pass through unchanged.
    const QString folder = dir.file(QStringLiteral("Ärger"));
    WriteSong(dir, QStringLiteral("Ärger/ößchen.mp3"), 44100, 2, 128, 2.0,
        {QStringLiteral("Ärger"), QStringLiteral("Ößchen"), QStringLiteral("Erstes")});
    // This song has only an ID3v1 tag, lies in a folder one level down and has an upper-case .MP3
    // extension.
    WriteSong(dir, QStringLiteral("Ärger/live/zwei.MP3"), 22050, 1, 64, 3.0, {},
        {QStringLiteral("Zwei"), QStringLiteral("Live"), QStringLiteral("Bühne")});
    // The ID3v2 tag holds only the title, so artist and album must come from ID3v1, while the
    // ID3v2 title wins over the ID3v1 one.
    WriteSong(dir, QStringLiteral("Ärger/mixed.mp3"), 48000, 2, 192, 1.0, {{}, QStringLiteral("New title"), {}},
        {QStringLiteral("Old artist"), QStringLiteral("Old title"), QStringLiteral("Old album")});
    // A file that is not an MP3 gives neither a line nor a message, since stderr must stay empty.
    dir.write(QStringLiteral("Ärger/cover.jpg"), "not a song");

    const struct {
        QString path;
        QString artist, title, album;
        double seconds;
        int bitRate, sampleRate;
    } expected[] = {
        {folder + "/live/zwei.MP3", "Zwei", "Live", QStringLiteral("Bühne"), 3.0, 64, 22050},
        {folder + "/mixed.mp3", "Old artist", "New title", "Old album", 1.0, 192, 48000},
        {folder + QStringLiteral("/ößchen.mp3"), QStringLiteral("Ärger"), QStringLiteral("Ößchen"), "Erstes", 2.0, 128,
            44100},
    };
    const ScanRun json = Scan({"--jsonl", folder});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.isEmpty()) << json.err.toStdString();
    const QStringList jsonLines = Lines(json.out);
    const ScanRun plain = Scan({folder});
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    const QStringList plainLines = Lines(plain.out);
    ASSERT_EQ(jsonLines.size(), 3) << json.out.toStdString();
    ASSERT_EQ(plainLines.size(), 3) << plain.out.toStdString();

    for (int i = 0; i < 3; ++i) {
        const auto &song = expected[i];
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(jsonLines.at(i).toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << jsonLines.at(i).toStdString();
        // There must be exactly seven keys: Path, Artist, Title, Album, Duration, BitRate and
        // SampleRate.
        EXPECT_EQ(object.keys().size(), 7);
        EXPECT_EQ(object["Path"].toString(), song.path);
        EXPECT_EQ(object["Artist"].toString(), song.artist) << song.path.toStdString();
        EXPECT_EQ(object["Title"].toString(), song.title) << song.path.toStdString();
        EXPECT_EQ(object["Album"].toString(), song.album) << song.path.toStdString();
        // lame adds its delay and fills the last frame: a few hundredths more.
        EXPECT_NEAR(object["Duration"].toDouble(), song.seconds + 0.035, 0.035) << song.path.toStdString();
        EXPECT_EQ(object["BitRate"].toInt(), song.bitRate) << song.path.toStdString();
        EXPECT_EQ(object["SampleRate"].toInt(), song.sampleRate) << song.path.toStdString();

        // The plain line has seven tab-separated fields in the same order.
        const QStringList fields = plainLines.at(i).split('\t');
        ASSERT_EQ(fields.size(), 7) << plainLines.at(i).toStdString();
        EXPECT_EQ(fields.mid(0, 4), (QStringList {song.path, song.artist, song.title, song.album}));
        // Durations under ten seconds print as "0:0N"; for example, 2.0 seconds prints as "0:02".
        EXPECT_EQ(fields.at(4), QStringLiteral("0:0%1").arg(int(song.seconds)));
        EXPECT_EQ(fields.at(5), QStringLiteral("%1 kbit/s").arg(song.bitRate));
        EXPECT_EQ(fields.at(6), QStringLiteral("%1 Hz").arg(song.sampleRate));
    }
}

// Tabs, line breaks and quotes in a tag stay inside their field: escaped on
// the plain line, and as they are in the JSON text.
TEST(CliScan, TagTextsCannotBreakTheLines)
{
    TempDir dir;
    // The title holds a tab, a newline, double quotes and a backslash.
    const QString title = QStringLiteral("A\tB\nC \"D\" \\ E");
    const QString path = WriteSong(dir, "odd.mp3", 44100, 2, 128, 1.0, {"Artist", title, "Album"});

    const ScanRun plain = Scan({path});
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    const QStringList lines = Lines(plain.out);
    ASSERT_EQ(lines.size(), 1) << plain.out.toStdString();
    // Only the tab and the newline are escaped on the plain line, as \x09 and \x0a; the quotes and
    // the backslash stay as they are.
    EXPECT_EQ(lines.first().split('\t').value(2), QStringLiteral("A\\x09B\\x0aC \"D\" \\ E"));

    const ScanRun json = Scan({"--jsonl", path});
    ASSERT_EQ(Lines(json.out).size(), 1) << json.out.toStdString();
    // In the JSON the title decodes back to the exact original text.
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object()["Title"].toString(), title);
}

// Every path that gives no song is named on stderr with the reason; the
// songs before and after it are printed, and the exit code tells.
TEST(CliScan, UnreadableSongsAreToldAndTheScanGoesOn)
{
    TempDir dir;
    WriteSong(dir, "music/a.mp3", 44100, 2, 128, 1.0, {"A", "One", ""});
    // A file of 5000 'x' bytes that has an .mp3 name but contains no MPEG frame.
    dir.write("music/b.mp3", QByteArray(5000, 'x'));
    WriteSong(dir, "music/c.mp3", 44100, 2, 128, 1.0, {"C", "Three", ""});
    const QString fifo = dir.file("fifo.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // The arguments are a missing file, a folder with a bad song between two good ones, and a
    // FIFO, which is refused as not being a regular file.
    const ScanRun run = Scan({dir.file("missing.mp3"), dir.file("music"), fifo});
    // Exit 1 because at least one path failed, even though two songs were printed.
    EXPECT_EQ(run.code, 1);
    const QStringList songs = Lines(run.out);
    ASSERT_EQ(songs.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(songs.at(0).startsWith(dir.file("music/a.mp3") + '\t'));
    EXPECT_TRUE(songs.at(1).startsWith(dir.file("music/c.mp3") + '\t'));
    const QStringList errors = Lines(run.err);
    // There is one error line per failing path, in the order the paths were met.
    ASSERT_EQ(errors.size(), 3) << run.err.toStdString();
    EXPECT_TRUE(errors.at(0).startsWith("scan: " + dir.file("missing.mp3") + ": "));
    EXPECT_EQ(errors.at(1), "scan: " + dir.file("music/b.mp3") + ": not an MP3 file (no MPEG audio frame found)");
    EXPECT_EQ(errors.at(2), "scan: " + fifo + ": not a regular file");
}

TEST(CliScan, HelpOnStdoutAndBadUsage)
{
    const struct {
        QStringList args;
        int code;
        bool usageOnStdout;
    } cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{}, 2, false},
        {{"--bogus", "folder"}, 2, false},
    };
    for (const auto &c : cases) {
        const ScanRun run = Scan(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(run.code, c.code) << name;
        EXPECT_EQ(run.out.startsWith("usage: wavecatchery-cli scan"), c.usageOnStdout) << name;
        EXPECT_EQ(run.err.isEmpty(), c.usageOnStdout) << name;
    }
}
