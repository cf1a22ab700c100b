// How cleanly songs are cut on a live station, measured: a compressed radio
// day from test stations (songs of their own tones, quiet gaps after some and
// none after others, titles announced early and late), recorded through lame
// by the recording session as the catcher runs it. For each wished song the
// file must hold all of it; at an end with a gap at most 0.5 s of the
// neighbouring song stays, at an end without one the padding rule holds; no
// recording runs away. The figures are printed.

#include "config/SettingsFixture.h"
#include "recorder/NullMixer.h"
#include "recorder/RecordingSession.h"
#include "recorder/ToneMeasure.h"
#include "recorder/engine/EngineTestKit.h"
#include "support/Signals.h"
#include "support/TestRadioServer.h"
#include "support/Wait.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace wc;
using wc::test::TestRadioServer;

namespace {

constexpr int kRate = 44100;
constexpr int kKbps = 128;
constexpr double kPadding = 2;

struct DaySong {
    const char *artist;
    const char *title;
    double hz;
    double seconds;
    double gapAfter;      // silence after the song
    double announceShift; // seconds after its start the title comes (negative: early)
    bool wished;
};

// The station's day: quiet gaps after some songs, none after others, and
// titles up to three seconds early or late.
const DaySong kDay[] = {
    {"Lead Act", "Opening", 330, 8, 0.7, 0, false},
    {"Wish Band", "Alpha", 440, 8, 0.7, -3, true},  // early, gaps on both sides
    {"Filler Crew", "Middle", 550, 8, 0, 3, false}, // late
    {"Wish Band", "Beta", 660, 8, 0, 1.5, true},    // no gap before or after it
    {"Filler Crew", "Bridge", 770, 8, 0.7, -1, false},
    {"Wish Band", "Gamma", 880, 8, 0.7, 3, true}, // late, gaps on both sides
    {"Closing Act", "Night", 990, 8, 0, -2.5, false},
    {"Closing Act", "Encore", 1100, 12, 0, 0, false},
};

QByteArray songAudio(const DaySong &song)
{
    std::vector<float> pcm = test::Sine(song.hz, song.seconds, kRate, 2, 0.3);
    if (song.gapAfter > 0)
        test::Append(pcm, test::Silence(song.gapAfter, kRate, 2));
    return test::EncodeMp3(pcm, kRate, 2, kKbps);
}

std::vector<double> dayTones()
{
    std::vector<double> tones;
    for (const DaySong &song : kDay)
        tones.push_back(song.hz);
    return tones;
}

class SongCuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.writeProgramFile("Wavecatchery.Ini",
            QStringLiteral("[PATHES]\nMusic=%1\n"
                           "[RECORDER]\nSongPadding=%2\nCutSearchSeconds=6\nMaxSongMinutes=2\n"
                           "VirtualDevice=1\nAutoBitrate=0\nBitrate=3\nDevice=No sound\n")
                .arg(fixture.home("Music"))
                .arg(kPadding)
                .toUtf8());
        settings = fixture.loadWithInstalledPrograms();
        InstallSettings(settings.get());
        settings->SetAutoRecord(true);
        ASSERT_TRUE(settings->LameExists()) << "lame is installed by the install script";
    }
    void TearDown() override { InstallSettings(nullptr); }

    test::SettingsFixture fixture;
    std::unique_ptr<TZephraSettings> settings;
};

} // namespace

TEST_F(SongCuts, WishedSongsAreCutWholeWithLittleOfTheirNeighbours)
{
    QList<TestRadioServer::Song> songs;
    for (const DaySong &song : kDay)
        songs.append({QStringLiteral("%1 - %2").arg(song.artist, song.title), songAudio(song), song.announceShift});

    // One station per wished song, all tuned in at once, so the day takes
    // as long as its longest recording.
    struct Tune {
        int song;
        std::unique_ptr<TestRadioServer> server;
        std::unique_ptr<RecordingSession> session;
        QString file;
        bool done = false;
    };
    std::vector<Tune> tunes;
    for (int i = 0; i < int(std::size(kDay)); ++i) {
        if (!kDay[i].wished)
            continue;
        Tune tune {
            i, std::make_unique<TestRadioServer>(), std::make_unique<RecordingSession>(std::make_unique<TNullMixer>())};
        ASSERT_TRUE(tune.server->Start());
        tune.server->SetRadio(songs, 1600, kKbps, TestRadioServer::Pacing::RealTime);
        tune.server->SetBurst(kKbps * 125 * 3);
        tune.session->Stations().Add(kDay[i].title, kDay[i].artist, tune.server->Url("/radio"));
        tune.session->Stations().Select(0);
        tunes.push_back(std::move(tune));
    }
    for (Tune &tune : tunes) {
        QObject::connect(tune.session.get(), &RecordingSession::songRecorded, [&tune](const QString &file) {
            tune.file = file;
            tune.done = true;
        });
        ASSERT_EQ(tune.session->TuneCurrent(), RecordingSession::TuneResult::Tuned);
    }
    ASSERT_TRUE(test::WaitUntil(
        [&] { return std::all_of(tunes.begin(), tunes.end(), [](const Tune &t) { return t.done; }); }, 100000))
        << "a recording ran away";

    for (const Tune &tune : tunes) {
        const DaySong &song = kDay[tune.song];
        ASSERT_FALSE(tune.file.isEmpty()) << song.title;
        const test::ToneMeasure m = test::MeasureTones(test::ClassifyTones(tune.file, dayTones()), tune.song);
        const bool gapBefore = kDay[tune.song - 1].gapAfter > 0;
        const bool gapAfter = song.gapAfter > 0;
        std::cout << "[ cut      ] " << song.title << ": song " << m.wished << " of " << song.seconds << " s, before "
                  << m.foreignBefore << " s (" << (gapBefore ? "gap" : "no gap") << ", announced " << song.announceShift
                  << " s), after " << m.foreignAfter << " s (" << (gapAfter ? "gap" : "no gap") << ", announced "
                  << kDay[tune.song + 1].announceShift << " s), file " << m.length << " s\n";
        EXPECT_GE(m.wished, song.seconds - 0.2) << song.title << ": the file holds all of the song";
        EXPECT_LE(m.foreignBefore, gapBefore ? 0.5 : kPadding + 0.3) << song.title;
        EXPECT_LE(m.foreignAfter, gapAfter ? 0.5 : kPadding + 0.3) << song.title;
        EXPECT_LE(m.length, song.seconds + 2 * kPadding + 2) << song.title << ": nothing runs away";
    }
}
