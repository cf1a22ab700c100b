// `wavecatchery-cli export`, `sync` and `handover` on a library, an export
// folder and a folder standing in for a player, all made here.

#include "library/Mp3Fixture.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using wc::test::TempDir;

namespace {

// CliRun extended with json, which holds run.Object(), the summary the command prints.
struct ExportRun : wc::test::CliRun {
    QJsonObject json; // the summary
};

// Adds the WithProgramDir setting to the caller's extra variables, so any MPD_* variables passed
// in reach the program alongside it.
ExportRun Cli(const QStringList &arguments, QProcessEnvironment extra = {})
{
    extra.insert(wc::test::WithProgramDir());
    ExportRun run {wc::test::RunCli(arguments, extra, 30000)};
    run.json = run.Object();
    return run;
}

// A list "Party.M3U" of n songs of `minutes` each.
QString Library(const TempDir &dir, int n, int minutes)
{
    // Song i is written as "library/Artist i - Song i.mp3", minutes*60 seconds long; the list
    // holds the paths WriteMp3 returns, one per CRLF line.
    QByteArray lines;
    for (int i = 1; i <= n; ++i)
        lines += wc::test::WriteMp3(dir.file(QStringLiteral("library/Artist %1 - Song %1.mp3").arg(i)), minutes * 60)
                     .toUtf8()
            + "\r\n";
    return dir.write("Party.M3U", lines);
}

} // namespace

TEST(ExportCli, ExportSplitsNumbersAndWritesPlaylists)
{
    TempDir dir;
    const QString list = Library(dir, 5, 20);
    // Five 20-minute songs split at 80 minutes: the first four fill Part1, and the fifth starts
    // Part2, whose numbering begins again at 001.
    const ExportRun run = Cli({"export", list, "--to", dir.file("out"), "--split-minutes", "80", "--m3u"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.json.value("copied").toInt(), 5);
    EXPECT_EQ(run.json.value("folders").toArray().size(), 2);
    // Copied names have the artist in upper case and a ".MP3" extension.
    EXPECT_TRUE(QFile::exists(dir.file("out/Party/Part1/004 - ARTIST 4 - Song 4.MP3")));
    EXPECT_TRUE(QFile::exists(dir.file("out/Party/Part2/001 - ARTIST 5 - Song 5.MP3")));
    EXPECT_EQ(TempDir::read(dir.file("out/Party/Part2/Party.M3U")), "001 - ARTIST 5 - Song 5.MP3\r\n");
    EXPECT_TRUE(run.err.contains("export: ")) << "progress goes to stderr";
}

TEST(ExportCli, SyncWritesTheListFileAndReplacesTheListOnTheNextRun)
{
    TempDir dir;
    const QString list = Library(dir, 2, 3);
    QDir().mkpath(dir.file("player"));
    // Two runs on the same device: the second deletes the two files the first one copied, then
    // copies them again.
    for (int run = 0; run < 2; ++run) {
        const ExportRun sync = Cli({"sync", list, "--device", dir.file("player"), "--numbers"});
        ASSERT_EQ(sync.code, 0) << sync.err.toStdString();
        EXPECT_EQ(sync.json.value("copied").toInt(), 2);
        EXPECT_EQ(sync.json.value("listed").toInt(), 2);
        EXPECT_EQ(sync.json.value("deleted").toInt(), run == 0 ? 0 : 2);
    }
    // DeVoL.dpl on the device lists each song under its playlist folder, with the 4-digit number
    // that --numbers adds.
    const QByteArray info = TempDir::read(dir.file("player/DeVoL.dpl"));
    EXPECT_TRUE(info.startsWith("[PLAYLIST-1]\r\nName=Party\r\nSong1=\\Party\\0001 - ARTIST 1 - Song 1.MP3\r\n"
                                "Song2=\\Party\\0002 - ARTIST 2 - Song 2.MP3\r\nCount=2\r\n[INFO]\r\n"))
        << info.toStdString();
    EXPECT_TRUE(info.contains("PlaylistCount=1\r\n"));
}

TEST(ExportCli, HandoverWithoutAServerFailsClearlyAndCopiesNothing)
{
    TempDir dir;
    const QString list = Library(dir, 1, 3);
    QProcessEnvironment env;
    env.insert("MPD_HOST", "127.0.0.1");
    // Port 1 on the local host, where no music server is expected to answer.
    env.insert("MPD_PORT", "1");
    env.insert("MPD_MUSIC_DIR", dir.file("music"));
    const ExportRun run = Cli({"handover", list, "--album", "Summer"}, env);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("no music server answers at 127.0.0.1:1")) << run.err.toStdString();
    // Nothing was copied, so the music folder was never created.
    EXPECT_FALSE(QFileInfo::exists(dir.file("music")));
}

TEST(ExportCli, BadInputGivesAMessageAndNonZeroExit)
{
    TempDir dir;
    const QString list = Library(dir, 1, 3);
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"export", list}, 2},
        {{"export", list, "--to", dir.file("out"), "--split-mb", "700", "--split-minutes", "80"}, 2},
        {{"export", list, "--to", dir.file("out"), "--split-mb", "many"}, 2},
        {{"export", dir.file("Missing.M3U"), "--to", dir.file("out")}, 1},
        {{"sync", list}, 2},
        {{"sync", list, "--device", dir.file("no-player")}, 1},
        {{"handover"}, 2},
    };
    for (const auto &c : cases) {
        const ExportRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
    }
}
