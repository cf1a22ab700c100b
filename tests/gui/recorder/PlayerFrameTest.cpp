/*
 * Exercises the recorder's player frame against a recording session that uses a null mixer. Static
 * helpers for bit rates, play time text, levels and target file names are tested first; then
 * station tuning, stop and the end of a medium, volume, and the cancel-recording dialog. Each
 * fixture test owns a session, which owns the mixer, and a frame built on that session. The
 * session's signals are logged into events as "recorded:", "exists:" or "discarded:" followed by
 * the file, so tests compare that list to see what the session reported. Stations play from a
 * local test radio server or from addresses that are never reached.
 */
#include "gui/recorder/PlayerFrame.h"
#include "gui/base/AppFixture.h"
#include "gui/recorder/FormDialogCancelRec.h"
#include "recorder/NullMixer.h"
#include "support/Signals.h"
#include "support/TestRadioServer.h"
#include "support/Wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TestRadioServer;
using wc::test::WaitUntil;

namespace {

class FramePlayerTest : public test::AppTest {
protected:
    // The settings file holds only the music folder, which lies in the test's own folder; the open
    // is not checked here.
    void prepareProgramDir() override
    {
        QFile ini(programDir() + "Wavecatchery.Ini");
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[PATHES]\nMusic=%1\n").arg(file("music")).toUtf8());
    }
    // Programs are looked up on the real search path, so what is found depends on the machine
    // running the tests.
    void adjustEnvironment(SettingsEnvironment &env) override
    {
        env.findProgram = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    }
    // The base SetUp must run first so that settings() exists before auto recording is turned off
    // and the music folder is made.
    void SetUp() override
    {
        test::AppTest::SetUp();
        settings().SetAutoRecord(false); // these stations are played, not recorded
        QDir().mkpath(file("music"));
        // The raw pointer is taken before the mixer moves into the session, and it is valid only
        // while the session lives.
        auto mixer = std::make_unique<TNullMixer>();
        mixerPtr = mixer.get();
        session = std::make_unique<RecordingSession>(std::move(mixer));
        // The frame holds the session by reference, which is why TearDown drops the frame before
        // the session.
        frame = std::make_unique<TPlayerFrame>(*session);
        frame->Radio().Player().SelectOutputDevice(0);
        QObject::connect(
            session.get(), &RecordingSession::songRecorded, [this](const QString &f) { events << "recorded:" + f; });
        QObject::connect(
            session.get(), &RecordingSession::songExists, [this](const QString &f) { events << "exists:" + f; });
        QObject::connect(session.get(), &RecordingSession::recordingDiscarded,
            [this](const QString &f) { events << "discarded:" + f; });
    }
    // The frame goes first, then the session, then the base fixture: the reverse of the order they
    // were made in.
    void TearDown() override
    {
        frame.reset();
        session.reset();
        test::AppTest::TearDown();
    }

    TNullMixer *mixerPtr = nullptr;
    std::unique_ptr<RecordingSession> session;
    std::unique_ptr<TPlayerFrame> frame;
    // Each entry is a signal kind and the file it carried, in the order the signals came.
    QStringList events;
};

} // namespace

TEST(FramePlayerRules, BitRatesPlayTimesAndLevels)
{
    // Each row is a kbps value and the step it maps to: 33 and 129 round up to the next step (64
    // and 160), 999 is held at 320, and both 0 and 1000 fall to 32.
    const struct {
        int kbps;
        TBassBitrateType rate;
    } rates[] = {{0, BRate32}, {32, BRate32}, {33, BRate64}, {96, BRate96}, {128, BRate128}, {129, BRate160},
        {320, BRate320}, {999, BRate320}, {1000, BRate32}};
    for (const auto &c : rates)
        EXPECT_EQ(RecordingSession::BitrateFor(c.kbps), c.rate) << c.kbps;

    EXPECT_EQ(TPlayerFrame::PlayTimeText(0), "00:00:00");
    EXPECT_EQ(TPlayerFrame::PlayTimeText(3661), "01:01:01");
    EXPECT_EQ(TPlayerFrame::PlayTimeText(86399), "23:59:59");
    EXPECT_EQ(TPlayerFrame::PlayTimeText(86400), "??:??");

    // Only three points are pinned: 0 gives 1 rather than 0, and doubling the level from 16384 to
    // 32768 takes the percent from 81 to 161, past 100.
    EXPECT_EQ(TPlayerFrame::LevelPercent(0), 1);
    EXPECT_EQ(TPlayerFrame::LevelPercent(16384), 81);
    EXPECT_EQ(TPlayerFrame::LevelPercent(32768), 161);
}

TEST_F(FramePlayerTest, TargetFilesStayInTheMusicFolder)
{
    // Paths are compared as absolute paths with a trailing slash, so a name that left the music
    // folder would fail the comparison.
    const QString music = QDir(file("music")).absolutePath() + "/";
    EXPECT_EQ(RecordingSession::TargetFile("Dr. X", "Y"), music + "Dr. X - Y.MP3");
    // Slashes in the artist or the title cannot make a subfolder: the expected name contains none,
    // and the title's "../" parts do not climb out of the folder.
    EXPECT_EQ(RecordingSession::TargetFile("AC/DC", "../../etc/passwd"), music + "AC_DC - _.._etc_passwd.MP3");
    // A 200-character artist is cut so that the base name, without ".MP3", is 128 characters, and
    // the file still lands in the music folder.
    const QString longName = RecordingSession::TargetFile(QString(200, 'a'), "b");
    EXPECT_EQ(QFileInfo(longName).completeBaseName().size(), 128);
    EXPECT_EQ(QFileInfo(longName).absolutePath() + "/", music);
}

TEST_F(FramePlayerTest, AStationWhoseSongExistsIsNotPlayed)
{
    // With no stations, tuning reports no signal at all.
    session->TuneCurrent(); // empty list: nothing
    EXPECT_TRUE(events.isEmpty());

    // An empty file under the name the session would record to is enough for the song to count as
    // existing.
    const QString existing = file("music/A - B.MP3");
    QFile(existing).open(QIODevice::WriteOnly);
    // The address points at port 9 on loopback and is never played, because the existing song
    // stops the station first.
    frame->Stations().Add("B", "A", "http://127.0.0.1:9/never.mp3");
    frame->Stations().Select(0);
    // The exists event carries the absolute path of the file that was found.
    EXPECT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::AllExist);
    EXPECT_EQ(events, QStringList {"exists:" + QFileInfo(existing).absoluteFilePath()});
    EXPECT_FALSE(frame->Radio().Busy());
}

// A radio list whose first song is recorded already: the stations after it
// are tried in the list's order, in the same cycle.
TEST_F(FramePlayerTest, TheNextStationIsTriedWhenASongExists)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{"C - D", test::EncodeMp3(test::Sine(440, 20, 44100, 2, 0.3), 44100, 2, 128)}}, 8000, 128,
        TestRadioServer::Pacing::RealTime);
    // Both earlier stations' songs exist, so tuning must emit two exists events and land on index
    // 2, the only station the server serves.
    for (const char *name : {"music/A - B.MP3", "music/E - F.MP3"})
        QFile(file(name)).open(QIODevice::WriteOnly);
    frame->Stations().Add("B", "A", "http://127.0.0.1:9/never.mp3");
    frame->Stations().Add("F", "E", "http://127.0.0.1:9/never.mp3");
    frame->Stations().Add("D", "C", server.Url("/radio"));
    frame->Stations().Select(0);
    EXPECT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(frame->Stations().CurrentIndex(), 2);
    EXPECT_TRUE(frame->Radio().Busy());
    EXPECT_EQ(frame->Radio().StreamURL(), server.Url("/radio"));
    // Stopping through the button ends playback, so the server is no longer read.
    frame->ButtonStop()->click();
    EXPECT_FALSE(frame->Radio().Busy());
}

TEST_F(FramePlayerTest, StopAndTheEndOfAKnownLengthMedium)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{"A - B", test::EncodeMp3(test::Sine(440, 20, 44100, 2, 0.3), 44100, 2, 128)}}, 8000, 128,
        TestRadioServer::Pacing::RealTime);
    frame->Stations().Add("B", "A", server.Url("/radio"));
    frame->Stations().Select(0);

    // Stop before anything was recorded deletes nothing and reports nothing.
    session->TuneCurrent();
    // While playing, Stop is enabled and the play image shows; after Stop, the button is disabled
    // and the play time resets.
    ASSERT_TRUE(frame->Radio().Busy());
    EXPECT_TRUE(frame->ButtonStop()->isEnabled());
    EXPECT_TRUE(frame->ImagePlayEnabled()->isVisibleTo(frame.get()));
    frame->ButtonStop()->click();
    EXPECT_FALSE(frame->Radio().Busy());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(frame->ButtonStop()->isEnabled());
    EXPECT_EQ(frame->LabelPlayTime()->text(), "00:00:00");

    // A three-minute medium is complete once the play time passes its
    // length by the grace seconds.
    session->TuneCurrent();
    ASSERT_TRUE(frame->Radio().Busy());
    // Telling the radio that the medium is not live and lasts 180 s gives the session a known
    // duration.
    frame->Radio().OnLiveState(pt_Bass, false, 180);
    EXPECT_EQ(session->KnownDuration(), 180);
    // 183 s is the length plus three and does nothing yet; 184 s completes the song, and the
    // recorded event carries an empty file name here.
    frame->Radio().OnDuration(pt_Bass, 183);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(frame->LabelPlayTime()->text(), "00:03:03");
    frame->Radio().OnDuration(pt_Bass, 184);
    EXPECT_EQ(events, QStringList {"recorded:"});
    EXPECT_FALSE(frame->Radio().Busy());
}

TEST_F(FramePlayerTest, AStationThatEndsOnItsOwnHandsTheSongOver)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // A one-second tone sent as fast as possible makes the stream end on its own within moments.
    server.SetRadio({{"A - B", test::EncodeMp3(test::Sine(440, 1, 44100, 2, 0.3), 44100, 2, 128)}}, 8000, 128,
        TestRadioServer::Pacing::AsFastAsPossible);
    frame->Stations().Add("B", "A", server.Url("/radio"));
    frame->Stations().Select(0);
    session->TuneCurrent();
    // Nothing in the test stops the radio, so the event must come from the session's own end
    // handling.
    ASSERT_TRUE(WaitUntil([this] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList {"recorded:"}) << "the main window hears that the station is done";
    EXPECT_FALSE(frame->Radio().Busy());
}

TEST_F(FramePlayerTest, VolumeFollowsSliderAndButtons)
{
    // The slider sets both master channels of the mixer to the same value.
    frame->SliderMainVolume()->setValue(30000);
    EXPECT_EQ(mixerPtr->MasterLeft(), 30000);
    EXPECT_EQ(mixerPtr->MasterRight(), 30000);
    // Each button step is 1000 and is clamped: 500 minus 1000 stops at 0, and 65000 plus 1000
    // stops at 65535.
    frame->findChild<QPushButton *>("ButtonIncValue")->click();
    EXPECT_EQ(mixerPtr->MasterLeft(), 31000);
    frame->SliderMainVolume()->setValue(500);
    frame->findChild<QPushButton *>("ButtonDecVolume")->click();
    EXPECT_EQ(frame->SliderMainVolume()->value(), 0);
    frame->SliderMainVolume()->setValue(65000);
    frame->findChild<QPushButton *>("ButtonIncValue")->click();
    EXPECT_EQ(frame->SliderMainVolume()->value(), 65535);
}

TEST_F(FramePlayerTest, CancelRecordingDialogStoresItsCheckBoxAtOnce)
{
    // The box means "don't show", so the stored setting is its inverse: checked gives RecCancel
    // false, and it is written on each change rather than when the dialog closes.
    settings().SetRecCancel(true);
    TFormDialogCancelRec dialog;
    dialog.CheckBoxDontShow()->setChecked(true);
    EXPECT_FALSE(settings().RecCancel());
    dialog.CheckBoxDontShow()->setChecked(false);
    EXPECT_TRUE(settings().RecCancel());
}
