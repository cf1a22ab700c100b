/*
 * Runs the command-line program named by WC_CLI as a child process and checks its exit code,
 * standard output and standard error. It covers scrambling round trips, settings loading from INI
 * files, and rejection of bad arguments.
 */
#include "config/PathHelpers.h"
#include "support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

CliRun cli(const QStringList &arguments, const QString &programDir = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program folder is set only when one is given; otherwise the inherited environment
    // decides it.
    if (!programDir.isEmpty())
        env.insert("WAVECATCHERY_PROGRAM_DIR", programDir);
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("WC_CLI"), arguments);
    process.waitForFinished(20000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(Cli, ScrambleAndUnscramble)
{
    const CliRun scrambled = cli({"scramble", "http://service.example/wcf"});
    ASSERT_EQ(scrambled.code, 0) << scrambled.err.toStdString();
    // The output must match the library's Scramble with the same key, and unscrambling it must
    // restore the original text.
    EXPECT_EQ(scrambled.out.trimmed(), wc::Scramble("http://service.example/wcf", "Lumo-Bridge"));
    const CliRun plain = cli({"unscramble", scrambled.out.trimmed()});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.out.trimmed(), "http://service.example/wcf");
}

TEST(Cli, SettingsAfterTheFullLoad)
{
    wc::test::TempDir dir;
    dir.write("Wavecatchery.Ini", "[RECORDER]\nMinDuration=99\n");
    dir.write("extra.ini", "[LOGIN]\nName=anna\n");
    // "{app}" resolves to the program folder set through the environment, as the IniFile check
    // below confirms.
    const CliRun run = cli({"settings", "-inipath", "{app}/extra.ini"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(json.value("IniFile").toString(), dir.file("extra.ini"));
    EXPECT_EQ(json.value("LoginName").toString(), "anna");
    // The expected value is 120, not the 99 in Wavecatchery.Ini, so values come only from the file
    // named by -inipath, with defaults filling its gaps.
    EXPECT_EQ(json.value("MinDuration").toInt(), 120) << "the last INI file holds no MinDuration";
    EXPECT_TRUE(json.value("AutoUpdate").toBool());
    // The music folder falls back to the program folder, with a trailing slash.
    EXPECT_EQ(json.value("MusicDir").toString(), dir.path() + "/");
    for (const char *key : {"AutoRecord", "Stillness", "NetBuffer", "ExportDir", "LanguagePath", "LoginUrl", "LameExists"})
        EXPECT_TRUE(json.contains(key)) << key;
}

TEST(Cli, BadInputGivesAMessageAndNonZeroExit)
{
    // Code 2 marks bad usage: no command, an unknown command, a missing argument, "-INIPATH" in
    // the wrong case, or an INI file given without the option. Code 1 marks input that cannot be
    // unscrambled.
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"scramble"}, 2},
        {{"unscramble", "XYZ1"}, 1},
        {{"settings", "-INIPATH"}, 2},
        {{"settings", "other.ini"}, 2},
    };
    for (const auto &c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
        // On error, everything goes to standard error and standard output stays empty.
        EXPECT_TRUE(run.out.isEmpty());
    }
}
