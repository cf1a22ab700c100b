// The recording rules without a window, on stations of every route: a
// station behind a playlist address is recorded from the start, and the
// longest recording ends a recording there too.

#include "recorder/RecordingSession.h"
#include "config/SettingsFixture.h"
#include "library/TemporaryRecording.h"
#include "metadata/MPEGaudio.h"
#include "recorder/NullMixer.h"
#include "support/Signals.h"
#include "support/TestHttpServer.h"
#include "support/TestRadioServer.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TestHttpServer;
using wc::test::TestRadioServer;

namespace {

class RecordingSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.writeProgramFile("Wavecatchery.Ini",
            QStringLiteral("[PATHES]\nMusic=%1\n[RECORDER]\nSongPadding=1\nMaxSongMinutes=1\n"
                           "VirtualDevice=1\nAutoBitrate=0\nBitrate=3\nDevice=No sound\n")
                .arg(fixture.home("Music"))
                .toUtf8());
        settings = fixture.loadWithInstalledPrograms();
        InstallSettings(settings.get());
        settings->SetAutoRecord(true);
        ASSERT_TRUE(settings->LameExists());
        radio.Start();
        session = std::make_unique<RecordingSession>(std::make_unique<TNullMixer>());
        QObject::connect(session.get(), &RecordingSession::songRecorded, [this](const QString &file) {
            recorded = file;
            done = true;
        });
        QObject::connect(
            session.get(), &RecordingSession::recordingStarted, [this](const QString &file) { started = file; });
    }
    void TearDown() override
    {
        session.reset();
        InstallSettings(nullptr);
    }

    // The wished song plays at tune-in on a station behind a playlist.
    void tuneInThroughAPlaylist(double seconds)
    {
        radio.SetRadio({{"Wish Band - Alpha", test::EncodeMp3(test::Sine(440, seconds, 44100, 2, 0.3), 44100, 2, 128)}},
            4000, 128, TestRadioServer::Pacing::RealTime);
        web.SetPage("/station.pls", QStringLiteral("[playlist]\nFile1=%1\n").arg(radio.Url("/radio")).toUtf8());
        session->Stations().Add("Alpha", "Wish Band", web.Url("/station.pls"));
        session->Stations().Select(0);
        ASSERT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
        EXPECT_EQ(session->Radio().PlayerType(), pt_Real);
    }

    // The player's recorder events as the stream copy and the line recorder
    // raise them for one song: named, written, ended; the file is removed
    // again after it was handed on.
    void recordOneSongAsThePlayerDoes()
    {
        TQSBASSPlayer &player = session->Radio().Player();
        QString path, name;
        bool encode = true;
        player.OnRecorderNewSong(0, path, name, encode);
        ASSERT_TRUE(encode) << name.toStdString();
        const QString file = session->RecordFile();
        QDir().mkpath(path);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(1000, 'x'));
        out.close();
        player.OnRecorderEndSong(0, file);
        QFile::remove(file);
    }

    test::SettingsFixture fixture;
    std::unique_ptr<TZephraSettings> settings;
    TestRadioServer radio;
    TestHttpServer web;
    std::unique_ptr<RecordingSession> session;
    QString recorded, started;
    bool done = false;
};

} // namespace

TEST_F(RecordingSessionTest, APlaylistStationIsRecordedFromTheStartForTheWishedName)
{
    tuneInThroughAPlaylist(4);
    const QString target = RecordingSession::TargetFile("Wish Band", "Alpha");
    ASSERT_TRUE(test::WaitUntil([this] { return !started.isEmpty(); }, 10000));
    EXPECT_EQ(started, TemporaryRecordingName(target)) << "the encoder records once the resolved stream plays";
    EXPECT_TRUE(test::WaitUntil([this] { return QFileInfo::exists(started); }, 5000)) << "the encoder writes there";
    EXPECT_FALSE(QFileInfo::exists(target)) << "a recording under way never stands under the wished name";
    ASSERT_TRUE(test::WaitUntil([this] { return done; }, 20000));
    ASSERT_EQ(recorded, TemporaryRecordingName(target)) << "it takes the name when it is filed";
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.LoadFromFile(recorded));
    EXPECT_GT(mpeg.Duration(), 3.3) << "the song playing at tune-in is all there";
}

TEST_F(RecordingSessionTest, TheLongestRecordingEndsItOnThePlaylistRouteToo)
{
    tuneInThroughAPlaylist(30);
    ASSERT_TRUE(test::WaitUntil([this] { return !session->RecordFile().isEmpty(); }, 10000));
    // A minute of audio has passed, as far as the recording knows.
    session->RecordingClock = [] { return 61.0; };
    session->Radio().TimerTick();
    ASSERT_TRUE(done) << "ended by the longest recording";
    EXPECT_FALSE(session->Radio().Busy());
}

// Only a filed song makes a station's song exist: a recording under way
// (or cut short) does not, so it never blocks its wish.
TEST_F(RecordingSessionTest, TheSkipTestSeesFiledSongsOnly)
{
    const QString target = RecordingSession::TargetFile("Wish Band", "Alpha");
    const struct {
        QString file;
        bool skipped;
    } cases[] = {
        {target, true},
        {TemporaryRecordingName(target), false},
        {PartialFileName(target), false},
    };
    for (const auto &c : cases) {
        QDir().mkpath(QFileInfo(c.file).path());
        QFile there(c.file);
        ASSERT_TRUE(there.open(QIODevice::WriteOnly));
        there.close();
        QStringList exists;
        const QMetaObject::Connection told = QObject::connect(
            session.get(), &RecordingSession::songExists, [&exists](const QString &file) { exists << file; });
        session->Stations().Clear();
        session->Stations().Add("Alpha", "Wish Band", radio.Url("/missing"));
        session->Stations().Select(0);
        const RecordingSession::TuneResult result = session->TuneCurrent();
        EXPECT_EQ(result == RecordingSession::TuneResult::AllExist, c.skipped) << c.file.toStdString();
        EXPECT_EQ(exists, c.skipped ? QStringList {target} : QStringList()) << c.file.toStdString();
        QObject::disconnect(told);
        QFile::remove(c.file);
    }
}

TEST_F(RecordingSessionTest, AStationThatCannotBeOpenedIsToldNotSkippedSilently)
{
    QStringList failures;
    QObject::connect(
        session.get(), &RecordingSession::stationFailed, [&failures](const QString &reason) { failures << reason; });
    session->Stations().Add("Alpha", "Wish Band", radio.Url("/missing"));
    session->Stations().Select(0);
    EXPECT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Failed);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures.first().isEmpty());
    EXPECT_TRUE(done) << "the catcher hears the station is done";
    EXPECT_FALSE(session->Radio().Busy());
}

// Whatever the service or the station calls a song, its file name fits the
// file system (255 bytes with the extension), is cut at a character and
// holds no separator or control character.
TEST_F(RecordingSessionTest, EveryRecordingNameFitsTheFileSystem)
{
    const QString cases[][2] = {
        {QString(200, QChar(0xE9)), QStringLiteral("Title")},
        {QStringLiteral("Artist"), QString(300, QChar(0x4E2D))},
        {QString(100, QChar(0x4E2D)), QString(60, QChar(0xD83D)) + QString(1, QChar(0xDE00))},
        {QStringLiteral("A/B:C?D"),
            QStringLiteral("E\x7F"
                           "F\u0085G\u009FH\tI")},
    };
    for (const auto &c : cases) {
        const QString name = QFileInfo(RecordingSession::TargetFile(c[0], c[1])).fileName();
        const QByteArray bytes = name.toUtf8();
        EXPECT_LE(bytes.size(), 255) << bytes.constData();
        EXPECT_TRUE(name.endsWith(".MP3"));
        EXPECT_EQ(QString::fromUtf8(bytes), name) << "cut within a character";
        for (const QChar ch : name) {
            EXPECT_FALSE(
                ch == u'/' || ch == u':' || ch == u'?' || ch.category() == QChar::Other_Control || ch.unicode() == 0x7F)
                << bytes.constData();
            EXPECT_FALSE(ch.isSurrogate() && !name.isValidUtf16()) << "half a surrogate pair";
        }
    }
}

// A station that says nothing of what it plays is left, and nothing is
// recorded under the wished name.
TEST_F(RecordingSessionTest, AStationWithoutTitlesIsLeftUnrecorded)
{
    radio.SetRadio({{"", test::EncodeMp3(test::Sine(440, 20, 44100, 2, 0.3), 44100, 2, 128)}}, 0, 128,
        TestRadioServer::Pacing::RealTime);
    QStringList titleLess;
    QObject::connect(
        session.get(), &RecordingSession::stationTitleLess, [&titleLess](const QString &url) { titleLess << url; });
    session->TitleWaitMs = 1500;
    const auto *stallWatch = session->findChild<QTimer *>(QStringLiteral("stallWatch"));
    ASSERT_TRUE(stallWatch);
    EXPECT_FALSE(stallWatch->isActive()) << "nothing to watch before a station is tuned";
    session->Stations().Add("Alpha", "Wish Band", radio.Url("/radio"));
    session->Stations().Select(0);
    ASSERT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
    EXPECT_TRUE(stallWatch->isActive());
    ASSERT_TRUE(test::WaitUntil([&] { return !titleLess.isEmpty(); }, 10000));
    EXPECT_FALSE(stallWatch->isActive()) << "nor after it was left";
    EXPECT_EQ(titleLess, QStringList {radio.Url("/radio")});
    EXPECT_FALSE(session->Tuned());
    EXPECT_FALSE(done) << "nothing handed on for filing";
    EXPECT_FALSE(QFileInfo::exists(RecordingSession::TargetFile("Wish Band", "Alpha")));
}

// Audio that stops coming while the connection stays open ends the
// recording once it has stood still for longer than the network buffer:
// partial, dropped. (The recording's clock is held still here.)
TEST_F(RecordingSessionTest, AStalledStationEndsThePartialRecording)
{
    settings->SetNetBuffer(1000);
    radio.SetRadio({{"Other - Lead", test::EncodeMp3(test::Sine(330, 1, 44100, 2, 0.3), 44100, 2, 128)},
                       {"Wish Band - Alpha", test::EncodeMp3(test::Sine(440, 20, 44100, 2, 0.3), 44100, 2, 128)}},
        4000, 128, TestRadioServer::Pacing::RealTime);
    int completeness = -1;
    QStringList failures;
    QObject::connect(session.get(), &RecordingSession::songRecorded,
        [&completeness](const QString &, int value) { completeness = value; });
    QObject::connect(
        session.get(), &RecordingSession::stationFailed, [&failures](const QString &reason) { failures << reason; });
    session->Stations().Add("Alpha", "Wish Band", radio.Url("/radio"));
    session->Stations().Select(0);
    ASSERT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
    ASSERT_TRUE(test::WaitUntil([this] { return session->RecordingClock() > 1.5; }, 10000));
    session->RecordingClock = [] { return 2.0; };
    ASSERT_TRUE(test::WaitUntil([this] { return done; }, 10000)) << "the stall ends it";
    EXPECT_EQ(completeness, int(Completeness::Dropped));
    ASSERT_FALSE(failures.isEmpty());
    EXPECT_TRUE(failures.first().contains("stalled")) << failures.first().toStdString();
}

// An idle catcher on a home server wakes for nothing: the stall watch ticks
// from tune-in until the station is left, however it is left.
TEST_F(RecordingSessionTest, TheStallWatchTicksOnlyWhileAStationIsTuned)
{
    radio.SetRadio({{"Wish Band - Alpha", test::EncodeMp3(test::Sine(440, 20, 44100, 2, 0.3), 44100, 2, 128)}}, 4000,
        128, TestRadioServer::Pacing::RealTime);
    const auto *stallWatch = session->findChild<QTimer *>(QStringLiteral("stallWatch"));
    ASSERT_TRUE(stallWatch);
    EXPECT_FALSE(stallWatch->isActive()) << "nothing tuned yet";
    const auto audioClock = session->RecordingClock;

    session->Stations().Add("Alpha", "Wish Band", radio.Url("/missing"));
    session->Stations().Select(0);
    EXPECT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Failed);
    EXPECT_FALSE(stallWatch->isActive()) << "a station that could not be opened";
    session->Stations().Clear();

    const struct {
        const char *how;
        std::function<void()> leave;
    } ways[] = {
        {"the station stalls",
            [this] {
                ASSERT_TRUE(test::WaitUntil([this] { return session->RecordingClock() > 0.5; }, 10000));
                settings->SetNetBuffer(1000);
                session->RecordingClock = [] { return 2.0; };
                ASSERT_TRUE(test::WaitUntil([this] { return !session->Tuned(); }, 10000));
            }},
        {"the song ends", [this] { session->FinishSong(); }},
        {"the member stops", [this] { session->AbortSong(); }},
        {"the program ends", [this] { session->Done(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        session->Stations().Add("Alpha", "Wish Band", radio.Url("/radio"));
        session->Stations().Select(0);
        ASSERT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
        EXPECT_TRUE(stallWatch->isActive());
        way.leave();
        EXPECT_FALSE(session->Tuned());
        EXPECT_FALSE(stallWatch->isActive());
        session->Stations().Clear();
        session->RecordingClock = audioClock;
        // Filed by no one here: out of the way of the next recording's name.
        if (!recorded.isEmpty())
            QFile::remove(std::exchange(recorded, QString()));
    }
    test::WaitUntil([] { return false; }, 1500);
    EXPECT_FALSE(stallWatch->isActive()) << "nor does anything start it again while idle";
}

// The stream copy splits on the station's titles: a song it began at the
// title sent on tune-in was already playing and is partial; one begun at a
// later title change and ended at the next is whole. (The player's events
// are raised here as the copy raises them.)
TEST_F(RecordingSessionTest, TheStreamCopyTellsWholeFromPartial)
{
    const struct {
        QStringList titlesBeforeTheSplit;
        Completeness completeness;
    } cases[] = {
        {{"Wish Band - Alpha"}, Completeness::TunedInLate},
        {{"Other - Lead", "Wish Band - Alpha"}, Completeness::Whole},
    };
    for (const auto &c : cases) {
        session = std::make_unique<RecordingSession>(std::make_unique<TNullMixer>());
        int completeness = -1;
        QObject::connect(session.get(), &RecordingSession::songRecorded,
            [&completeness](const QString &, int value) { completeness = value; });
        for (const QString &title : c.titlesBeforeTheSplit) {
            session->Radio().OnStreamTitle(title);
            session->Radio().OnTitleChange(pt_Bass, title);
        }
        recordOneSongAsThePlayerDoes();
        EXPECT_EQ(completeness, int(c.completeness)) << c.titlesBeforeTheSplit.join(" / ").toStdString();
    }
}

// The line recorder waits for sound: a song it finds at once was playing
// when the recording began and is partial; one that begins after a while of
// quiet and ends in quiet is whole. (The recorder's events are raised here
// as it raises them.)
TEST_F(RecordingSessionTest, TheLineRecordingTellsWholeFromPartial)
{
    session.reset();
    fixture.writeProgramFile("Wavecatchery.Ini",
        QStringLiteral("[PATHES]\nMusic=%1\n[RECORDER]\nVirtualDevice=0\nDevice=No sound\n")
            .arg(fixture.home("Music"))
            .toUtf8());
    settings = fixture.loadWithInstalledPrograms();
    InstallSettings(settings.get());
    ASSERT_FALSE(settings->VirtualDevice());
    const struct {
        int quietMs; // before the sound begins
        Completeness completeness;
    } cases[] = {
        {0, Completeness::TunedInLate},
        {RecordingSession::LineLateMs + 300, Completeness::Whole},
    };
    for (const auto &c : cases) {
        session = std::make_unique<RecordingSession>(std::make_unique<TNullMixer>());
        int completeness = -1;
        QObject::connect(session.get(), &RecordingSession::songRecorded,
            [&completeness](const QString &, int value) { completeness = value; });
        session->Radio().OnTitleChange(pt_Bass, QStringLiteral("Wish Band - Alpha"));
        session->StartRecording();
        test::WaitUntil([] { return false; }, c.quietMs);
        recordOneSongAsThePlayerDoes();
        EXPECT_EQ(completeness, int(c.completeness)) << "quiet for " << c.quietMs << " ms";
    }
}

// Tuned in while the wished song plays (no change of song in the first
// seconds), with another wish of the list on another station: the rest of
// this song would only be partial, so the station is passed over at once
// for the other one, and nothing of it is kept.
TEST_F(RecordingSessionTest, ALateTuneInGivesWayToAnotherWish)
{
    radio.SetRadio({{"Wish Band - Alpha", test::EncodeMp3(test::Sine(440, 30, 44100, 2, 0.3), 44100, 2, 128)}}, 4000,
        128, TestRadioServer::Pacing::RealTime);
    TestRadioServer other;
    other.SetRadio({{"Other Band - Beta", test::EncodeMp3(test::Sine(550, 30, 44100, 2, 0.3), 44100, 2, 128)}}, 4000,
        128, TestRadioServer::Pacing::RealTime);
    other.Start();
    QStringList passedOver, tuned, notes;
    QObject::connect(session.get(), &RecordingSession::stationPassedOver,
        [&passedOver](const QString &, const QString &title, const QString &) { passedOver << title; });
    QObject::connect(session.get(), &RecordingSession::stationTuned,
        [&tuned](const QString &, const QString &title, const QString &) { tuned << title; });
    QObject::connect(session.get(), &RecordingSession::songCutNote, [&notes](const QString &text) { notes << text; });
    session->Stations().Add("Alpha", "Wish Band", radio.Url("/radio"));
    session->Stations().Add("Beta", "Other Band", other.Url("/radio"));
    session->Stations().Select(0);
    ASSERT_EQ(session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
    ASSERT_TRUE(test::WaitUntil([&] { return !passedOver.isEmpty(); }, 20000)) << notes.join('\n').toStdString();
    EXPECT_EQ(passedOver, QStringList {"Alpha"});
    EXPECT_EQ(tuned, (QStringList {"Alpha", "Beta"}));
    EXPECT_TRUE(session->Tuned()) << "the other station plays";
    EXPECT_FALSE(done) << "nothing of the late song handed on";
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_TRUE(notes.first().contains("named on tune-in")) << notes.first().toStdString();
    EXPECT_TRUE(QDir(fixture.home("Music")).entryList(QDir::Files | QDir::Hidden).filter("Alpha").isEmpty())
        << "the late recording is deleted";
}
