// `wavecatchery-cli catch` as a home server runs it: against the local demo
// service, without a display, stopped by a signal.

#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"
#include "support/TempDir.h"

#include "demo-service/DemoService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using wc::demo::DemoService;
using wc::demo::DemoServiceConfig;

const QString kPassword = QStringLiteral("Zq7-sesame");

class CatchCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        DemoServiceConfig config;
        config.leadSeconds = 2;
        config.songSeconds = 6;
        config.fillerSeconds = 6;
        config.password = kPassword;
        config.wishes = {{"Wavecatchery Demo Band", "First Light"}};
        if (QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name()).contains("Partial"))
            config.leadSeconds = 0; // the wished song plays at tune-in
        if (QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name()).contains("Kill"))
            config.songSeconds = 40; // still playing when the catcher is killed
        demo = std::make_unique<DemoService>(config);
        ASSERT_TRUE(demo->Start());
    }
    void TearDown() override { demo->Stop(); }

    // A program folder with the service address and the settings; the
    // member is stored unless told otherwise.
    void prepare(bool withMember)
    {
        const QString program = dir.file("prog/");
        QDir().mkpath(program);
        dir.write("prog/Wavecatchery.srv",
            wc::Scramble(demo->ServiceUrl(), wc::TZephraSettings::ScrambleKey()).toUtf8() + "\r\n");
        QByteArray ini = QStringLiteral("[GLOBAL]\nFirstStart=0\nAutoUpdate=0\n"
                                        "[PATHES]\nMusic=%1\nPlayLists=%2\n"
                                        "[SERVICE]\nWebServer=%3\nClientServer=%3\n"
                                        "[RECORDER]\nMinDuration=2\nSongPadding=1\nVirtualDevice=1\nDevice=No sound\n")
                             .arg(music(), dir.file("playlists"), demo->BaseUrl())
                             .toUtf8();
        if (withMember)
            ini += "[LOGIN]\nName=demo\nPW=" + wc::Scramble(kPassword, wc::TZephraSettings::ScrambleKey()).toUtf8()
                + "\n";
        dir.write("prog/Wavecatchery.Ini", ini);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WAVECATCHERY_PROGRAM_DIR", program);
        env.remove("DISPLAY");
        process.setProcessEnvironment(env);
    }

    QString music() const { return dir.file("music"); }

    // Reads JSON event lines until one names the event (or time runs out).
    bool waitForEvent(const QString &event, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine();
                output += line;
                const QJsonObject object = QJsonDocument::fromJson(line).object();
                events << object.value("event").toString();
                if (events.last() == event)
                    return true;
            }
            if (!process.waitForReadyRead(500) && process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    wc::test::TempDir dir;
    std::unique_ptr<DemoService> demo;
    QProcess process;
    QStringList events;
    QByteArray output; // every line read so far
};

} // namespace

TEST_F(CatchCli, WithoutAStoredMemberItSaysSoAndFails)
{
    prepare(false);
    process.start(qEnvironmentVariable("WC_CLI"), {"catch"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("no member is stored"));
}

TEST_F(CatchCli, RecordsAndOnSigtermFilesWhatItHasAndEndsCleanly)
{
    prepare(true);
    process.start(qEnvironmentVariable("WC_CLI"), {"catch", "--json", "--minutes", "3"});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(waitForEvent("song-started", 40000))
        << events.join(',').toStdString() << process.readAllStandardError().toStdString();
    EXPECT_EQ(events.mid(0, 3), QStringList({"signed-in", "radio-list", "station-tuned"}));
    QThread::msleep(3000);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    while (process.canReadLine()) {
        const QByteArray line = process.readLine();
        output += line;
        events << QJsonDocument::fromJson(line).object().value("event").toString();
    }
    // The member's password shows nowhere: not plain, scrambled or digested.
    output += process.readAllStandardError();
    const QByteArray digest = QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex();
    for (const QByteArray &secret :
        {kPassword.toUtf8(), wc::Scramble(kPassword, wc::TZephraSettings::ScrambleKey()).toUtf8(), digest})
        EXPECT_FALSE(output.toLower().contains(secret.toLower())) << secret.constData();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(events.contains("stopped")) << events.join(',').toStdString();
    EXPECT_TRUE(events.contains("song-filed") || events.contains("song-discarded")) << events.join(',').toStdString();
    // Nothing half-written is left behind unfiled: every song in the folder
    // is in the day's playlist.
    const QStringList songs = QDir(music()).entryList({"*.MP3"}, QDir::Files);
    const QStringList lists = QDir(dir.file("playlists")).entryList({"*.M3U"}, QDir::Files);
    ASSERT_EQ(lists.size(), 1);
    const QByteArray playlist = wc::test::TempDir::read(dir.file("playlists/") + lists.first());
    for (const QString &song : songs)
        EXPECT_TRUE(playlist.contains(song.toUtf8())) << song.toStdString();
}

// A song already playing at tune-in is reported as a partial filing, with
// the reason, as an event of its own.
TEST_F(CatchCli, APartialRecordingIsAnEventOfItsOwn)
{
    prepare(true);
    process.start(qEnvironmentVariable("WC_CLI"), {"catch", "--json", "--minutes", "2"});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(waitForEvent("song-filed-partial", 40000))
        << events.join(',').toStdString() << process.readAllStandardError().toStdString();
    const QJsonObject event = QJsonDocument::fromJson(output.split('\n').value(output.count('\n') - 1)).object();
    EXPECT_EQ(event.value("reason").toString(), "tuned in late") << output.constData();
    EXPECT_TRUE(event.value("file").toString().contains("First Light ("));
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_FALSE(events.contains("song-filed")) << events.join(',').toStdString();
}

// Killed outright in the middle of the wished song, the catcher leaves its
// recording under the temporary name, not the wished one; the next start
// files it as a stopped, partial recording, so the wish stays open and no
// fragment passes for the song.
TEST_F(CatchCli, ARecordingCutShortByAKillIsFiledAsPartialOnTheNextStart)
{
    prepare(true);
    process.start(qEnvironmentVariable("WC_CLI"), {"catch", "--json", "--minutes", "3"});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(waitForEvent("song-started", 40000))
        << events.join(',').toStdString() << process.readAllStandardError().toStdString();
    QThread::msleep(9000); // the network buffer plays 5 s behind
    process.kill();
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString wished = music() + "/Wavecatchery Demo Band - First Light.MP3";
    const QString partial = music() + "/Wavecatchery Demo Band - First Light (partial).MP3";
    const QString leftover = music() + "/.Wavecatchery Demo Band - First Light.MP3.recording";
    EXPECT_FALSE(QFile::exists(wished));
    // The encoder gets the end of its input and closes the file on its own.
    QElapsedTimer closing;
    closing.start();
    while (QFileInfo(leftover).size() == 0 && closing.elapsed() < 5000)
        QThread::msleep(100);
    ASSERT_GT(QFileInfo(leftover).size(), 0);

    events.clear();
    output.clear();
    process.start(qEnvironmentVariable("WC_CLI"), {"catch", "--json", "--minutes", "3"});
    ASSERT_TRUE(waitForEvent("leftover-filed", 20000))
        << events.join(',').toStdString() << process.readAllStandardError().toStdString();
    const QJsonObject event = QJsonDocument::fromJson(output.split('\n').value(output.count('\n') - 1)).object();
    EXPECT_EQ(event.value("recording").toString(), leftover) << output.constData();
    EXPECT_EQ(event.value("file").toString(), partial);
    EXPECT_EQ(event.value("outcome").toString(), "kept-partial");
    EXPECT_GT(event.value("seconds").toInt(), 2);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(partial));
    const QStringList lists = QDir(dir.file("playlists")).entryList({"*.M3U"}, QDir::Files);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(wc::test::TempDir::read(dir.file("playlists/") + lists.first()).contains(partial.toUtf8()));

    // The wish is open: the song is tuned in again, not reported as there.
    ASSERT_TRUE(waitForEvent("station-tuned", 40000)) << events.join(',').toStdString();
    EXPECT_FALSE(events.contains("song-exists")) << events.join(',').toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
}
