// `wavecatchery-cli gain` run as a program on songs FFmpeg made.

#include "gain/GainSongs.h"
#include "support/CliRun.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using wc::test::TempDir;

namespace {

struct GainRun : wc::test::CliRun {
    QList<QJsonObject> lines; // one per song
};

GainRun Cli(const QStringList &arguments)
{
    GainRun run {wc::test::RunCli(QStringList {"gain"} + arguments, wc::test::WithProgramDir())};
    run.lines = run.Lines();
    return run;
}

} // namespace

// The three runs depend on each other in this order: the analysis measures the change, the apply
// records it, and the undo takes back what the apply recorded.
TEST(GainCli, AppliesUndoesAndAnalysesAPlaylistOneLinePerSong)
{
    TempDir dir;
    const QString quiet = wc::test::MakeSong(dir.file("songs/quiet.mp3"), "anoisesrc=color=pink", 0.05, 2, 8);
    const QString loud = wc::test::MakeSong(dir.file("songs/loud.mp3"), "anoisesrc=color=pink", 1.0, 2, 8);
    const QString list = dir.write("Party.M3U", (quiet + "\r\n" + loud + "\r\n").toUtf8());

    // Analysing writes nothing, so the code stays 256, the value for a song never normalised.
    GainRun run = Cli({list, "--analyse"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 2);
    const int change = run.lines[0].value("change").toInt();
    EXPECT_GT(change, 0);
    EXPECT_GT(run.lines[0].value("peak").toDouble(), 0);
    EXPECT_EQ(run.lines[0].value("gain_code").toInt(), 256);

    // Applying the measured change records its negation as the code, so a change of 5 becomes -5.
    run = Cli({list});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 2);
    EXPECT_EQ(run.lines[0].value("mode").toString(), "apply");
    EXPECT_EQ(run.lines[0].value("gain_code").toInt(), -change);
    EXPECT_TRUE(run.lines[0].value("changed").toBool());

    // Undo adds 511 to the recorded code, so -5 becomes 506. Only the quiet song is given, so
    // there is one line.
    run = Cli({quiet, "--undo"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 1);
    EXPECT_EQ(run.lines[0].value("gain_code").toInt(), -change + 511);
}

TEST(GainCli, WritesReplayGainAndReportsSongsItCannotRead)
{
    TempDir dir;
    const QString song = wc::test::MakeSong(dir.file("a.mp3"), "sine=frequency=1000", 0.8, 2, 8);
    const QString broken = dir.write("b.mp3", "not a song");
    // A failing song does not stop the run. Each song still gets its line, in argument order, and
    // the exit code 1 marks the failure.
    const GainRun run = Cli({song, broken, "--replaygain", "--album"});
    EXPECT_EQ(run.code, 1) << "one song failed";
    ASSERT_EQ(run.lines.size(), 2);
    const double loudness = run.lines[0].value("loudness_lufs").toDouble();
    EXPECT_NEAR(loudness, -20, 0.3);
    // The track gain is the -18 reference minus the measured loudness, so a song at -20 LUFS gets
    // +2 dB.
    EXPECT_NEAR(run.lines[0].value("track_gain_db").toDouble(), -18 - loudness, 0.01);
    EXPECT_TRUE(run.lines[0].value("written").toBool());
    EXPECT_TRUE(run.lines[0].contains("album_gain_db"));
    EXPECT_FALSE(run.lines[1].value("ok").toBool());
    EXPECT_FALSE(run.lines[1].value("error").toString().isEmpty());
    // The tag holds the reported gain with two decimals and " dB", so 2.004 is written as "2.00
    // dB".
    EXPECT_EQ(wc::test::TagOf(song, "REPLAYGAIN_TRACK_GAIN"),
        QString::asprintf("%.2f dB", run.lines[0].value("track_gain_db").toDouble()));
}

TEST(GainCli, HelpOnStdoutAndBadUsageOnStderr)
{
    struct Case {
        QStringList arguments;
        int code;
        bool usageOnStdout;
    };
    // Help exits 0 with the usage text on stdout. No song, --undo together with --analyse, --album
    // without --replaygain, or an unknown option each exit 2 with the usage text on stderr.
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{}, 2, false},
        {{"a.mp3", "--undo", "--analyse"}, 2, false},
        {{"a.mp3", "--album"}, 2, false},
        {{"a.mp3", "--louder"}, 2, false},
    };
    for (const Case &c : cases) {
        const GainRun run = Cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.out.startsWith("usage: wavecatchery-cli gain"), c.usageOnStdout);
        EXPECT_EQ(run.err.contains("usage: wavecatchery-cli gain"), !c.usageOnStdout);
    }
}
