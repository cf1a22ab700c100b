/*
 * Runs the burn and drives commands of wavecatchery-cli, using a "stdio:" image file as the drive,
 * and checks their help, their JSON summaries and their messages. The data disc test reads the
 * image back with xorriso and compares the song's bytes. The last test depends on the machine: its
 * checks for a missing writer run only when drives finds no drive at all.
 */
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace wc {
namespace {

using test::CliRun;

// Every run gets the program folder through WithProgramDir.
CliRun Cli(const QStringList &arguments) { return test::RunCli(arguments, test::WithProgramDir()); }

TEST(BurnCli, BothCommandsAnswerHelpOnStdout)
{
    for (const QStringList &args :
        {QStringList {"burn", "--help"}, {"burn", "-h"}, {"drives", "--help"}, {"drives", "-h"}}) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.startsWith("usage: wavecatchery-cli " + args.first())) << run.out.toStdString();
    }
    // --data and --audio together are a usage error: exit 2, with the usage on stderr.
    const CliRun wrong = Cli({"burn", "list.m3u", "--data", "--audio"});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains("usage:"));
}

TEST(BurnCli, ADataDiscGoesIntoAnImageFileAndTheDriveListNamesItsMedium)
{
    test::TempDir dir;
    // The song is 70000 bytes of 's'; only the bytes matter, because the extracted copy is
    // compared with them.
    const QByteArray song(70000, 's');
    const QString file = dir.write("songs/A - B.mp3", song);
    const QString list = dir.write("Mix.m3u", file.toUtf8() + "\r\n");
    const QString image = dir.file("mix.iso");
    // "stdio:" followed by a path makes that image file the drive.
    const CliRun burn = Cli({"burn", list, "--data", "--drive", "stdio:" + image});
    ASSERT_EQ(burn.code, 0) << burn.err.toStdString();
    const QJsonObject summary = burn.Object();
    EXPECT_EQ(summary.value("discs").toInt(), 1);
    EXPECT_EQ(summary.value("burnt").toInt(), 1);
    QProcess xorriso;
    // xorriso extracts "/A - B.mp3" from the image, so the song must sit at the image root under
    // its own name.
    xorriso.start("xorriso", {"-osirrox", "on", "-indev", image, "-extract", "/A - B.mp3", dir.file("out.mp3")});
    ASSERT_TRUE(xorriso.waitForFinished(60000));
    EXPECT_EQ(test::TempDir::read(dir.file("out.mp3")), song);

    const CliRun drives = Cli({"drives", "stdio:" + image});
    ASSERT_EQ(drives.code, 0) << drives.err.toStdString();
    const QJsonObject drive = drives.Array().at(0).toObject();
    EXPECT_EQ(drive.value("address").toString(), "stdio:" + image);
    EXPECT_EQ(drive.value("medium").toObject().value("type").toString(), "stdio file");
}

// An image file is no CD; and a machine without a writer says so.
TEST(BurnCli, AnAudioCdNeedsACdAndWithoutAWriterTheAnswerSaysSo)
{
    test::TempDir dir;
    const QString list = dir.write("Mix.m3u", dir.write("a.mp3", "x").toUtf8() + "\r\n");
    // An audio CD on an image file is refused with exit 1.
    const CliRun image = Cli({"burn", list, "--audio", "--drive", "stdio:" + dir.file("audio.iso")});
    EXPECT_EQ(image.code, 1);
    EXPECT_TRUE(image.err.contains("needs a CD")) << image.err.toStdString();

    const CliRun drives = Cli({"drives"});
    EXPECT_EQ(drives.code, 0);
    // The missing-writer messages are checked only when no drive is found, and either word is
    // accepted on stderr.
    if (drives.Array().isEmpty()) {
        EXPECT_TRUE(drives.err.contains("Brenner") || drives.err.contains("writer")) << drives.err.toStdString();
        const CliRun burn = Cli({"burn", list, "--data"});
        EXPECT_EQ(burn.code, 1);
        EXPECT_TRUE(burn.err.contains("Brenner") || burn.err.contains("writer")) << burn.err.toStdString();
    }
}

} // namespace
} // namespace wc
