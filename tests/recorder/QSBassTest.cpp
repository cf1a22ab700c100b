/*
 * Drives the TQSBASSPlayer through its public fields, callbacks and calls. It covers how sources
 * are classified and ICY titles parsed, the life of a slot from open to close, the choice of the
 * "No sound" device, streams served by a local test radio, and encoder-based recording with its
 * fallback to stream copy. It also tests the recorder's state events, its silence detector, and
 * line recording cut at pauses. PlayerFixture turns the error and state callbacks into lists that
 * the tests compare. Each test builds its own player, usually on device 0 with unpaced output.
 */
#include "recorder/QSBass.h"
#include "recorder/engine/Decoder.h"
#include "recorder/engine/EngineTestKit.h"
#include "recorder/engine/SignalCaptureSource.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/TestRadioServer.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;
using wc::test::TestRadioServer;
using wc::test::WaitUntil;

namespace {

// One second of a tone as a CBR MP3 (44.1 kHz stereo, 128 kbit/s).
QByteArray toneMp3(double hz, double seconds = 1.0)
{
    // A sine at amplitude 0.5 is encoded to MP3 bytes, which callers write into a TempDir or feed
    // to the radio server.
    return test::EncodeMp3(test::Sine(hz, seconds, 44100, 2, 0.5), 44100, 2, 128);
}

// The player as tests use it: the error texts beside the test program, no
// sound card, no real-time pacing for files.
struct PlayerFixture {
    // Each error the player raises, stored as "code:text".
    QStringList errors;
    // Every (slot, status) change in the order the player reports them.
    QList<QPair<int, TBassChannelStatus>> states;
    TQSBASSPlayer player;

    PlayerFixture()
    {
        player.SetProgramDir(qEnvironmentVariable("WC_DATA_DIR"));
        // Without pacing, files decode as fast as possible. The state-machine test turns pacing
        // back on.
        player.PacedNullOutput = false;
        // Device 0 is "No sound", as the device test below confirms.
        player.SelectOutputDevice(0);
        player.OnError
            = [this](int code, const QString &text, bool &) { errors << QString::number(code) + ":" + text; };
        player.OnStateChange = [this](int slot, TBassChannelStatus state) { states << qMakePair(slot, state); };
    }
};

} // namespace

// Extensions match in any case. A URL ending in .mp3 is a URL MP3; other http, https and mms URLs
// are streams; .ogg has no kind.
TEST(QSBassClassify, SourceKinds)
{
    const struct {
        const char *path;
        TBassChannelKind kind;
    } cases[] = {
        {"/music/Song.mp3", ckFileMP3},
        {"/music/SONG.MP3", ckFileMP3},
        {"http://host/a/Song.Mp3", ckUrlMP3},
        {"http://host:8000", ckUrlStream},
        {"http://host:8000/stream", ckUrlStream},
        {"https://host/live", ckUrlStream},
        {"mms://host/live", ckUrlStream},
        {"/music/a.wma", ckFileWMA},
        {"http://host/a.wma", ckUrlWMA},
        {"/cd/Track01.cda", ckCDTrack},
        {"/music/a.m4p", ckFileM4P},
        {"/music/a.ogg", ckNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQSBASSPlayer::Classify(QString::fromLatin1(c.path)), c.kind) << c.path;
}

// In the expected results, quotes and "';" inside the title do not end it. The title runs to the
// quote before StreamUrl, or to the last quote. A missing or empty StreamTitle gives an empty
// string.
TEST(QSBassClassify, StreamTitle)
{
    const struct {
        QString metadata, title;
    } cases[] = {
        {"StreamTitle='A - B';StreamUrl='';", "A - B"},
        {"StreamTitle='Guns N' Roses - Knockin'; On';StreamUrl='';", "Guns N' Roses - Knockin'; On"},
        {"StreamTitle='It's; fine'", "It's; fine"},
        {"StreamTitle='';", ""},
        {"StreamUrl='x';", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQSBASSPlayer::StreamTitle(c.metadata), c.title) << c.metadata.toStdString();
}

TEST(QSBassSlots, StateMachineOfAFile)
{
    TempDir dir;
    const QString song = dir.write("tone.mp3", toneMp3(440, 2.0));
    PlayerFixture fx;
    // Paced output makes the 2-second song last about 2 seconds of real time, which leaves room to
    // pause and resume it.
    fx.player.PacedNullOutput = true; // long enough to pause it
    ASSERT_TRUE(fx.player.Open(song)) << fx.errors.join('\n').toStdString();
    const int slot = fx.player.CurrentChannel;
    // Slots are numbered from 1, and the first Open takes slot 1.
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(fx.player.Slot(slot).Kind, ckFileMP3);
    // The length is reported in whole seconds: the 2-second tone gives 2.
    EXPECT_EQ(fx.player.ChannelLength(slot), 2);
    fx.player.Play();
    EXPECT_EQ(fx.player.Slot(slot).Status, csActive);
    fx.player.Pause();
    EXPECT_EQ(fx.player.Slot(slot).Status, csPaused);
    // Pause toggles, so a second call resumes the channel.
    fx.player.Pause();
    EXPECT_EQ(fx.player.Slot(slot).Status, csActive);
    fx.player.Play(); // already playing: nothing
    // The channel ending on its own switches the slot to csClose within 10 seconds.
    ASSERT_TRUE(WaitUntil([&] { return fx.player.Slot(slot).Status == csClose; }, 10000)) << "the end frees the slot";
    // Open reports csReady, and the redundant Play adds no event.
    const QList<TBassChannelStatus> expected = {csReady, csActive, csPaused, csActive, csClose};
    QList<TBassChannelStatus> seen;
    for (const auto &[s, state] : fx.states)
        if (s == slot)
            seen << state;
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(fx.errors.isEmpty()) << fx.errors.join('\n').toStdString();
}

// A player on "No sound", chosen by number or by the name the settings keep
// (a catcher, a stream copy), plays without loading the sound card library;
// a name that asks for a real device looks at the cards.
TEST(QSBassDevices, NoSoundLeavesTheSoundCardLibraryUnloaded)
{
    // Library mapping is process-wide, so another test in the same process may already have loaded
    // the sound card library. The test therefore hands over to a separate run of itself and checks
    // that run's result.
    if (!test::RunningAlone()) {
        EXPECT_TRUE(test::RunCurrentTestAlone());
        return;
    }
    TempDir dir;
    const QString song = dir.write("tone.mp3", toneMp3(440));
    PlayerFixture fx;
    EXPECT_TRUE(fx.player.SelectOutputDeviceNamed(QStringLiteral("No sound")));
    EXPECT_EQ(fx.player.OutputDevice, 0);
    EXPECT_EQ(fx.player.OutputDeviceName(), QStringLiteral("No sound"));
    ASSERT_TRUE(fx.player.Open(song)) << fx.errors.join('\n').toStdString();
    fx.player.Play();
    ASSERT_TRUE(WaitUntil([&] { return fx.player.Slot(1).Status == csClose; }));
    EXPECT_TRUE(fx.errors.isEmpty()) << fx.errors.join('\n').toStdString();
    // Playing on "No sound" has not mapped libportaudio.
    EXPECT_FALSE(test::LibraryMapped("libportaudio"));
    // The return value is not checked here. Only the side effect matters: looking up a real device
    // maps libportaudio.
    fx.player.SelectOutputDeviceNamed(QStringLiteral("A card this machine has not"));
    EXPECT_TRUE(test::LibraryMapped("libportaudio"));
}

TEST(QSBassSlots, TenSlotsAndFilesThatCannotBePlayed)
{
    TempDir dir;
    const QString song = dir.write("tone.mp3", toneMp3(440));
    PlayerFixture fx;
    // SlotCount opens of the same file fill every slot.
    for (int i = 1; i <= TQSBASSPlayer::SlotCount; ++i)
        ASSERT_TRUE(fx.player.Open(song)) << i;
    // When every slot is taken, FreeSlot returns -1 and Open fails.
    EXPECT_EQ(fx.player.FreeSlot(), -1);
    EXPECT_FALSE(fx.player.Open(song)) << "all ten slots in use";
    // Stopping slot 3 makes it the one free slot, and FreeSlot returns it.
    fx.player.StopChannel(3);
    EXPECT_EQ(fx.player.FreeSlot(), 3);

    fx.errors.clear();
    // The .ogg kind is rejected before decoding, so no error is raised.
    EXPECT_FALSE(fx.player.OpenChannel(3, dir.write("a.ogg", "OggS")));
    EXPECT_TRUE(fx.errors.isEmpty()) << "a kind that is not playable raises no error";
    // An .mp3 name over 3000 bytes of 'x' gets past classification but fails to decode. That
    // raises one error whose text contains "->".
    EXPECT_FALSE(fx.player.OpenChannel(3, dir.write("b.mp3", QByteArray(3000, 'x'))));
    ASSERT_EQ(fx.errors.size(), 1) << "an undecodable file fails with an error";
    EXPECT_TRUE(fx.errors.first().contains("->")) << fx.errors.first().toStdString();
    // The failed open leaves slot 3 closed.
    EXPECT_EQ(fx.player.Slot(3).Status, csClose);
}

TEST(QSBassNetwork, IcyStationTitlesAndStreamCopyFiles)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{"Alpha - One", toneMp3(440)}, {"Beta - Two; Too", toneMp3(660)}, {"Gamma - Three", toneMp3(880)}},
        4000, 128, TestRadioServer::Pacing::AsFastAsPossible, "Test FM", "Pop", "http://test.invalid/");
    TempDir dir;
    PlayerFixture fx;
    QStringList titles, ended;
    QString station;
    // Packs name, genre, URL and bitrate into one string so a single comparison checks all four.
    fx.player.OnICYStation = [&](int, const QString &name, const QString &genre, const QString &url, int bitrate) {
        station = QStringLiteral("%1|%2|%3|%4").arg(name, genre, url).arg(bitrate);
    };
    fx.player.OnICYTitle = [&](int, const QString &title) { titles << title; };
    fx.player.OnRecorderEndSong = [&](int, const QString &file) { ended << file; };
    fx.player.CopyPath = dir.path();
    ASSERT_TRUE(fx.player.Open(server.Url("/radio"))) << fx.errors.join('\n').toStdString();
    EXPECT_EQ(fx.player.Slot(fx.player.CurrentChannel).Kind, ckUrlStream);
    // The station headers arrive during Open, before Play.
    EXPECT_EQ(station, "Test FM|Pop|http://test.invalid/|128");
    // With CopyState 1, copy files go into CopyPath, named after each announced title plus ".MP3".
    fx.player.CopyState = 1; // armed, as after a failed stream recording
    fx.player.Play();
    ASSERT_TRUE(WaitUntil([&] { return fx.player.Slot(1).Status == csClose; }));
    // The copy is stopped after the stream has closed the slot.
    fx.player.StopStreamCopy();

    EXPECT_TRUE(titles.contains("Gamma - Three")) << titles.join('|').toStdString();
    // The title containing ';' checks that StreamTitle handles it on a live stream.
    EXPECT_TRUE(titles.contains("Beta - Two; Too"));
    // Every song file holds exactly the audio bytes sent after its title's
    // announcement up to the next one.
    const QStringList sentTitles = server.SentTitles();
    const QList<QByteArray> sent = server.SentPerTitle();
    int compared = 0;
    // Titles without a file are skipped: the song playing before the first announcement is not
    // copied.
    for (int i = 0; i < sentTitles.size(); ++i) {
        const QString file = dir.file(sentTitles.at(i) + ".MP3");
        if (!QFile::exists(file))
            continue;
        EXPECT_EQ(TempDir::read(file), sent.at(i)) << sentTitles.at(i).toStdString();
        ++compared;
    }
    EXPECT_GE(compared, 2) << "the songs after the first announcement are copied";
    // OnRecorderEndSong receives the full path of each finished copy file.
    EXPECT_TRUE(ended.contains(dir.file("Beta - Two; Too.MP3"))) << ended.join('|').toStdString();
}

TEST(QSBassNetwork, FailuresReportAndFreeTheSlot)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // One 3-second song. The two calls that follow set the byte counts after which the /stall
    // route stops sending and the /drop route closes.
    server.SetRadio({{"A - B", toneMp3(440, 3)}}, 8000, 128, TestRadioServer::Pacing::AsFastAsPossible);
    server.SetStallAfter(48000);
    server.SetDropAfter(48000);
    PlayerFixture fx;

    // The /missing and /garbage routes each fail Open with exactly one error, and slot 1 stays
    // free afterwards.
    EXPECT_FALSE(fx.player.Open(server.Url("/missing")));
    EXPECT_EQ(fx.errors.size(), 1);
    EXPECT_FALSE(fx.player.Open(server.Url("/garbage")));
    EXPECT_EQ(fx.errors.size(), 2);
    EXPECT_EQ(fx.player.FreeSlot(), 1);

    // These routes open and play, then fail mid-stream. The slot must close and an error must be
    // reported; 30 seconds gives the stall time to be detected.
    for (const char *route : {"/drop", "/stall"}) {
        fx.errors.clear();
        ASSERT_TRUE(fx.player.Open(server.Url(route))) << route;
        fx.player.Play();
        EXPECT_TRUE(WaitUntil([&] { return fx.player.Slot(1).Status == csClose; }, 30000)) << route;
        EXPECT_FALSE(fx.errors.isEmpty()) << route << ": the failure is reported";
    }
}

TEST(QSBassRecording, StreamRecordingEncodesTheSourceAudio)
{
    TempDir dir;
    const QString song = dir.write("tone.mp3", toneMp3(1000, 3.0));
    PlayerFixture fx;
    // RecordPath and RecordName together set the encoder's output, with the ".MP3" extension
    // added.
    fx.player.RecordPath = dir.path();
    fx.player.RecordName = "recorded";
    QStringList newSongs;
    // The callback receives the path and name by reference and records "path/name" without an
    // extension.
    fx.player.OnRecorderNewSong = [&](int, QString &path, QString &name, bool &) { newSongs << path + "/" + name; };
    ASSERT_TRUE(fx.player.Open(song));
    ASSERT_TRUE(fx.player.StartStreamRecording()) << fx.errors.join('\n').toStdString();
    EXPECT_EQ(fx.player.RecorderState, rsRecording);
    EXPECT_EQ(fx.player.EncoderOutput, dir.file("recorded.MP3"));
    fx.player.Play();
    ASSERT_TRUE(WaitUntil([&] { return fx.player.Slot(1).Status == csClose; }));
    fx.player.StopStreamRecording();
    EXPECT_EQ(newSongs, QStringList {dir.file("recorded")});

    const std::vector<float> pcm = wc::test::DecodeWholeFile(dir.file("recorded.MP3"), 44100, 2);
    // The threshold is 44100 × 2 × 2 = 176400 floats, which is two seconds of stereo.
    ASSERT_GT(pcm.size(), size_t(44100 * 2 * 2)) << "about three seconds were recorded";
    EXPECT_NEAR(test::DominantFrequency(pcm, 2, 44100), 1000.0, 20.0);
    // The RMS must be within 1.5 dB of a 0.5-amplitude sine, so recording keeps the source level.
    EXPECT_NEAR(test::RmsDb(pcm, 2), test::RmsDb(test::Sine(1000, 1, 44100, 2, 0.5), 2), 1.5);
}

TEST(QSBassRecording, WithoutAnEncoderStreamRecordingArmsStreamCopy)
{
    TempDir dir;
    const QString song = dir.write("tone.mp3", toneMp3(440));
    {
        PlayerFixture fx;
        ASSERT_TRUE(fx.player.Open(song));
        // The OGG encoder type cannot record a stream. The start fails, stream copy is armed, and
        // the recorder stays closed.
        fx.player.SetEncoderType(enOGG);
        EXPECT_FALSE(fx.player.StartStreamRecording());
        EXPECT_EQ(fx.player.CopyState, 1);
        EXPECT_EQ(fx.player.RecorderState, rsClose);
    }
    {
        PlayerFixture fx;
        // A missing encoder program also falls back to copy, leaves the slot not encoding, and
        // raises one error.
        fx.player.EncoderProgram = dir.file("no-such-encoder");
        ASSERT_TRUE(fx.player.Open(song));
        EXPECT_FALSE(fx.player.StartStreamRecording()) << "a missing lame";
        EXPECT_EQ(fx.player.CopyState, 1);
        EXPECT_FALSE(fx.player.Slot(1).Encoding);
        EXPECT_EQ(fx.errors.size(), 1) << fx.errors.join('|').toStdString();
    }
}

TEST(QSBassRecording, EncoderWithoutPathOrNameWritesATimeNamedFileInTheProgramFolder)
{
    TempDir dir;
    PlayerFixture fx;
    // No RecordPath or RecordName is set, so the output goes into the program folder.
    fx.player.SetProgramDir(dir.path());
    ASSERT_TRUE(fx.player.Open(dir.write("tone.mp3", toneMp3(440))));
    // Timestamps taken before and after the call bracket it, so a second ticking over during the
    // call still passes.
    const QString before = QDateTime::currentDateTime().toString("ddMMyyhhmmss");
    ASSERT_TRUE(fx.player.StartEncoder(fx.player.CurrentChannel));
    const QString after = QDateTime::currentDateTime().toString("ddMMyyhhmmss");
    const QString name = QFileInfo(fx.player.EncoderOutput).fileName();
    EXPECT_TRUE(name == before + ".MP3" || name == after + ".MP3") << name.toStdString();
    EXPECT_EQ(QFileInfo(fx.player.EncoderOutput).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // Stops the encoder before the temporary folder is removed.
    fx.player.StopEncoder(fx.player.CurrentChannel);
}

TEST(QSBassRecorder, StateChangesAndTheirEvents)
{
    PlayerFixture fx;
    QStringList events;
    // Status numbers go by the expectations below: rsClose 0, rsWaiting 1, rsRecording 2.
    fx.player.OnRecorderChange = [&](int, TBassRecorderStatus s) { events << QStringLiteral("change %1").arg(s); };
    fx.player.OnRecorderNewSong = [&](int, QString &, QString &, bool &doEncode) {
        events << "new";
        // Clearing doEncode keeps each new song from starting an encoder.
        doEncode = false;
    };
    fx.player.OnRecorderEndSong = [&](int, const QString &) { events << "end"; };
    fx.player.OnRecorderStopSong = [&](int, const QString &file) { events << "stop:" + file; };
    fx.player.SetRecorderState(1, rsRecording);
    EXPECT_EQ(events, QStringList({"change 2"})) << "from close straight to recording: no new song";
    events.clear();
    fx.player.SetRecorderState(1, rsWaiting);
    fx.player.SetRecorderState(1, rsRecording);
    fx.player.SetRecorderState(1, rsRecording);
    fx.player.SetRecorderState(1, rsClose);
    // Recording to waiting gives "end" then "change 1". Waiting to recording gives "new" then
    // "change 2". The repeated rsRecording adds nothing. Closing gives "stop:" with an empty file,
    // since nothing was encoded, then "change 0".
    EXPECT_EQ(events, QStringList({"end", "change 1", "new", "change 2", "stop:", "change 0"}));
}

TEST(QSBassRecorder, SilenceDetector)
{
    PlayerFixture fx;
    QStringList events;
    fx.player.OnRecorderNewSong = [&](int, QString &, QString &, bool &doEncode) {
        events << "new";
        doEncode = false;
    };
    fx.player.OnRecorderEndSong = [&](int, const QString &) { events << "end"; };
    fx.player.SilenceLimit = 2000;
    // Each SilencePeriod call counts as one 100 ms period against the 2000 ms limit.
    fx.player.LevelPeriod = 100;

    fx.player.RecorderState = rsRecording;
    // Against a floor of 1000, levels of 1050/1099 count as quiet, while 1100 on the left counts
    // as loud.
    fx.player.FloorLeft = fx.player.FloorRight = 1000;
    for (int i = 0; i < 20; ++i)
        fx.player.SilencePeriod(1050, 1099);
    EXPECT_TRUE(events.isEmpty()) << "2000 ms of quiet is not yet more than the limit";
    fx.player.SilencePeriod(1100, 1000);
    EXPECT_EQ(fx.player.QuietMs, 0) << "one loud period resets the quiet time";
    // Twenty-one periods make 2100 ms, which exceeds it. The song ends and the recorder goes back
    // to waiting.
    for (int i = 0; i < 21; ++i)
        fx.player.SilencePeriod(1050, 1099);
    EXPECT_EQ(events, QStringList({"end"}));
    EXPECT_EQ(fx.player.RecorderState, rsWaiting);

    fx.player.FloorLeft = fx.player.FloorRight = 1000;
    // A right level of 2001 is above 2 × 1000, so while waiting it starts a new song and resets
    // the floor to 0.
    fx.player.SilencePeriod(1500, 2001);
    EXPECT_EQ(events, QStringList({"end", "new"})) << "above twice the floor starts a song";
    EXPECT_EQ(fx.player.RecorderState, rsRecording);
    EXPECT_EQ(fx.player.FloorLeft, 0);
    fx.player.SilencePeriod(0, 0);
    EXPECT_EQ(events, QStringList({"end", "new", "end"})) << "levels 0/0 end the song at once";
}

TEST(QSBassRecorder, LineRecordingCutsSongsAtSilence)
{
    // A line input hisses a little between songs; the detector measures
    // against that floor. Hiss, tone, a long pause, tone: two songs.
    const auto hiss = [](double seconds) {
        std::vector<float> noise = test::Silence(seconds, 44100, 2);
        quint32 state = 12345;
        for (float &v : noise) {
            state = state * 1664525u + 1013904223u;
            // A linear congruential generator: the top 16 bits, centred on 32768 and scaled, give
            // noise within about ±0.002.
            v = float(int(state >> 16) - 32768) / 32768.0f * 0.002f;
        }
        return noise;
    };
    // The timeline is 0.5 s hiss, 1.5 s at 1 kHz, 1.5 s hiss, 1.5 s at 500 Hz, then 1.5 s hiss.
    std::vector<float> signal = hiss(0.5);
    test::Append(signal, test::Sine(1000, 1.5, 44100, 2, 0.5));
    test::Append(signal, hiss(1.5));
    test::Append(signal, test::Sine(500, 1.5, 44100, 2, 0.5));
    test::Append(signal, hiss(1.5));
    TempDir dir;
    PlayerFixture fx;
    // The lambda copies the signal, so every capture source the player creates replays the whole
    // sequence.
    fx.player.CaptureFactory = [signal] {
        return std::unique_ptr<engine::ICaptureSource>(new engine::SignalCaptureSource(signal, 2, false, true));
    };
    // A 500 ms limit is shorter than each 1.5-second hiss gap, so every gap ends a song.
    fx.player.SilenceLimit = 500;
    fx.player.RecordPath = dir.path();
    int songs = 0;
    QStringList files;
    fx.player.OnRecorderNewSong
        = [&](int, QString &, QString &name, bool &) { name = QStringLiteral("song%1").arg(++songs); };
    fx.player.OnRecorderEndSong = [&](int, const QString &file) { files << file; };
    fx.player.StartLineRecording(false);
    // Line recording starts in waiting, and the first tone above the hiss floor starts song1.
    EXPECT_EQ(fx.player.RecorderState, rsWaiting);
    ASSERT_TRUE(WaitUntil([&] { return files.size() >= 2; }, 20000)) << files.join('|').toStdString();
    fx.player.StopLineRecording();
    // The files land in RecordPath with the ".MP3" extension.
    EXPECT_EQ(files, QStringList({dir.file("song1.MP3"), dir.file("song2.MP3")}));
    const std::vector<float> first = wc::test::DecodeWholeFile(files.value(0), 44100, 2);
    const std::vector<float> second = wc::test::DecodeWholeFile(files.value(1), 44100, 2);
    EXPECT_NEAR(test::DominantFrequency(first, 2, 44100), 1000.0, 20.0);
    EXPECT_NEAR(test::DominantFrequency(second, 2, 44100), 500.0, 10.0);
}
