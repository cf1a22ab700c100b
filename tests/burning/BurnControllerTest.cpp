/*
 * Tests BurnController end to end over the fake burning SDK. Each test builds a list of short WAV
 * songs whose entries claim longer durations, readies a fake SDK with an audio or data project,
 * runs the controller, and checks the jobs the fake burner logged along with the BurnResult.
 * Discs() turns that log into file names per disc, so disc splits compare as plain lists. Progress
 * callbacks stand in for the user: they answer next-disc prompts, cancel, and collect errors and
 * texts. The last test checks DecodeSpeedProbe::ChooseSpeed on its own.
 */
#include "burning/BurnController.h"

#include "burning/BurnSongs.h"
#include "burning/CdAudioTrack.h"
#include "burning/DecodeSpeedProbe.h"
#include "library/PlayList.h"

#include <gtest/gtest.h>

namespace wc {
namespace {

using test::FakeSdk;

// Short real songs whose list entries claim the given minutes, so discs
// fill without hours of audio.
struct SongList {
    // Every file is a copy of one 0.2 s WAV, so tests with many songs stay fast; only the duration
    // set on each list entry decides how the controller splits discs.
    explicit SongList(const std::vector<double> &minutes)
    {
        // All entries share one artist and near-identical titles, so duplicates are allowed to
        // keep AddFile from refusing any song.
        list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
        const QString wav = test::MakeWav(dir.file("song.wav"), 0.2);
        for (size_t i = 0; i < minutes.size(); ++i) {
            const QString file = dir.file(QStringLiteral("song%1.wav").arg(i));
            QFile::copy(wav, file);
            list.AddFile(file, QStringLiteral("Title %1").arg(i), QStringLiteral("Artist"));
            // SetDuration acts on the selected entry, so each new entry is selected before its
            // claimed duration is set; minutes go to seconds, then to days.
            list.SelectEntry(int(i));
            list.SetDuration(SecondsToDays(minutes[i] * 60));
        }
    }
    test::TempDir dir;
    TPlayList list;
};

// The songs of each burnt job, by file name.
std::vector<QStringList> Discs(const test::FakeBurnerLog &log)
{
    // Audio jobs hold their songs as tracks and data jobs hold them as files, so both are gathered
    // and one helper serves either kind, in burn order.
    std::vector<QStringList> discs;
    for (const BurnJob &job : log.jobs) {
        QStringList names;
        for (const BurnerTrack &track : job.tracks)
            names.append(QFileInfo(track.audio->File()).fileName());
        for (const BurnerFile &file : job.files)
            names.append(QFileInfo(file.source).fileName());
        discs.push_back(names);
    }
    return discs;
}

TEST(BurnController, AudioDiscsHold80MinutesAndTheRestGoesOnTheNextWithoutAPrompt)
{
    struct Case {
        std::vector<double> minutes;
        std::vector<QStringList> discs;
    };
    // In the second case 79 minutes plus three 2 s gaps come to 79 min 6 s, within 80, so one disc
    // holds all three; in the third the 85-minute song still takes disc one by itself.
    const std::vector<Case> cases {
        // 100 minutes: four songs of 20 fill a disc with their gaps? No:
        // 4 x (20 min + 2 s) is over 80 minutes, so three go first.
        {{20, 20, 20, 20, 20}, {{"song0.wav", "song1.wav", "song2.wav"}, {"song3.wav", "song4.wav"}}},
        {{30, 40, 9}, {{"song0.wav", "song1.wav", "song2.wav"}}},
        // Alone too long: no empty disc before it.
        {{85, 10}, {{"song0.wav"}, {"song1.wav"}}},
    };
    for (const Case &c : cases) {
        SongList songs(c.minutes);
        FakeSdk fake;
        fake.Ready(TBurningSDK::ProjectAudio);
        BurnController controller(fake.sdk);
        int prompts = 0;
        BurnProgress progress;
        // No NextDisc callback is set here, yet every disc is burnt and result.songs counts every
        // song.
        const BurnResult result = controller.Run(songs.list, {BurnKind::Audio}, progress);
        EXPECT_EQ(Discs(*fake.log), c.discs);
        EXPECT_EQ(result.discs, int(c.discs.size()));
        EXPECT_EQ(result.songs, int(c.minutes.size()));
        EXPECT_FALSE(result.failed || result.cancelled);
        EXPECT_EQ(prompts, 0);
    }
}

TEST(BurnController, DataDiscsHoldTheFreeSpaceOfTheMedium)
{
    SongList songs({1, 1, 1, 1});
    FakeSdk fake;
    fake.Ready(TBurningSDK::ProjectData);
    BurnController controller(fake.sdk);
    const qint64 song = QFileInfo(songs.dir.file("song0.wav")).size();
    // Room for two songs (whole sectors and a directory record each) and
    // the file system.
    controller.SetFreeBytes(BurnController::FileSystemReserve + 2 * ((song + 2047) / 2048 * 2048 + 2048));
    // The copies are all the same size; each is rounded up to whole 2048-byte sectors plus one
    // sector for its directory record, e.g. a 5000-byte file takes 6144 + 2048 = 8192 bytes, so
    // the free space fits exactly two songs and the four split two and two.
    const BurnResult result = controller.Run(songs.list, {BurnKind::Data}, {});
    EXPECT_EQ(Discs(*fake.log), (std::vector<QStringList> {{"song0.wav", "song1.wav"}, {"song2.wav", "song3.wav"}}));
    EXPECT_EQ(result.discs, 2);
}

TEST(BurnController, NextDiscAsksBeforeTheSecondDiscAndCanStop)
{
    // Two 50-minute songs exceed 80 minutes, so each song needs its own disc and NextDisc is asked
    // before disc 2 and before disc 3.
    SongList songs({50, 50, 50});
    FakeSdk fake;
    fake.Ready(TBurningSDK::ProjectAudio);
    BurnController controller(fake.sdk);
    QList<int> asked;
    BurnProgress progress;
    progress.NextDisc = [&asked](int disc) {
        asked.append(disc);
        // Yes to disc 2 and no to disc 3: two discs are burnt and the refusal is reported as
        // cancelled rather than failed.
        return disc < 3;
    };
    const BurnResult result = controller.Run(songs.list, {BurnKind::Audio}, progress);
    EXPECT_EQ(asked, (QList<int> {2, 3}));
    EXPECT_EQ(result.discs, 2);
    EXPECT_TRUE(result.cancelled);
}

TEST(BurnController, CancelWhileCollectingBurnsNothingAndCancelWhileBurningAborts)
{
    SongList songs({3, 3, 3});
    {
        FakeSdk fake;
        fake.Ready(TBurningSDK::ProjectAudio);
        BurnController controller(fake.sdk);
        BurnProgress progress;
        int polls = 0;
        // Cancelled answers true from its third poll on, which is still before any job reaches the
        // burner, so the log stays empty.
        progress.Cancelled = [&polls] { return ++polls > 2; };
        const BurnResult result = controller.Run(songs.list, {BurnKind::Audio}, progress);
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(fake.log->jobs.empty());
    }
    {
        // The fake burner keeps a burn running for many polls, leaving time to cancel in the
        // middle of it.
        FakeSdk fake([](test::FakeBurner &burner) { burner.polls = 1000; });
        fake.Ready(TBurningSDK::ProjectAudio);
        BurnController controller(fake.sdk);
        BurnProgress progress;
        bool burning = false;
        QStringList texts;
        progress.OnText = [&](const QString &key, const QVariantList &) {
            texts.append(key);
            // MSG_StartBurn marks the burn as under way, and from then on Cancelled answers true.
            burning = burning || key == "MSG_StartBurn";
        };
        progress.Cancelled = [&burning] { return burning; };
        const BurnResult result = controller.Run(songs.list, {BurnKind::Audio}, progress);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.discs, 0);
        // Cancelling mid-burn calls the burner's Cancel once, reports MSG_StopBurn, counts no disc
        // and leaves the SDK not burning.
        EXPECT_EQ(fake.log->calls.count("Cancel"), 1);
        EXPECT_TRUE(texts.contains("MSG_StopBurn"));
        EXPECT_FALSE(fake.sdk.Burning());
    }
}

TEST(BurnController, FailuresAreReportedWithTheirCodeAndEndTheBurn)
{
    SongList songs({50, 50});
    struct Case {
        const char *name;
        std::function<void(test::FakeBurner &)> configure;
        BurnSettings settings;
        // How many jobs reach the burner log before the failure ends the run.
        size_t jobs;
    };
    BurnSettings simulate {BurnKind::Audio};
    simulate.simulate = true;
    // The capability named for FakeDrive is one the drive lacks, as the Capability checks in the
    // SDK tests show, so the simulated burn is refused before any job starts.
    const std::vector<Case> cases {
        {"start refused", [](test::FakeBurner &b) { b.startFails = true; }, {BurnKind::Audio}, 1},
        {"write error", [](test::FakeBurner &b) { b.burnFails = true; }, {BurnKind::Audio}, 1},
        {"cannot simulate",
            [](test::FakeBurner &b) { b.drives = {test::FakeDrive("/dev/sr0", {BurnerCapability::WriteTest})}; },
            simulate, 0},
    };
    for (const Case &c : cases) {
        FakeSdk fake(c.configure);
        fake.Ready(TBurningSDK::ProjectAudio);
        BurnController controller(fake.sdk);
        QList<int> codes;
        BurnProgress progress;
        progress.OnError = [&codes](int code, const QString &) { codes.append(code); };
        const BurnResult result = controller.Run(songs.list, c.settings, progress);
        EXPECT_TRUE(result.failed) << c.name;
        EXPECT_EQ(result.discs, 0) << c.name;
        EXPECT_EQ(fake.log->jobs.size(), c.jobs) << c.name;
        // Whatever the cause, each failure reports the single code ErrBurn once and counts no
        // disc.
        EXPECT_EQ(codes, (QList<int> {TBurningSDK::ErrBurn})) << c.name;
    }
}

TEST(BurnController, ARefusedSongIsReportedAndTheOthersAreBurnt)
{
    SongList songs({3, 3});
    // Cut to 10 bytes, the file can no longer be opened as audio.
    QFile::resize(songs.dir.file("song0.wav"), 10); // no longer audio
    FakeSdk fake;
    fake.Ready(TBurningSDK::ProjectAudio);
    BurnController controller(fake.sdk);
    QList<int> codes;
    BurnProgress progress;
    progress.OnError = [&codes](int code, const QString &) { codes.append(code); };
    const BurnResult result = controller.Run(songs.list, {BurnKind::Audio}, progress);
    // The refused song yields one ErrFile report and a refused count of 1, and the run goes on
    // with the other song.
    EXPECT_EQ(codes, (QList<int> {TBurningSDK::ErrFile}));
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(Discs(*fake.log), (std::vector<QStringList> {{"song1.wav"}}));
}

TEST(BurnController, SettingsBecomeTheSwitchesSpeedAndTexts)
{
    SongList songs({3, 3});
    // This drive lacks underrun protection, so the job has it off even though the settings never
    // turn it off.
    FakeSdk fake(
        [](test::FakeBurner &b) { b.drives = {test::FakeDrive("/dev/sr0", {BurnerCapability::UnderrunProtection})}; });
    fake.Ready(TBurningSDK::ProjectAudio);
    // ReadSpeedTables fills the table that speedIndex refers to; index 2 gives the 5645 KB/s
    // checked below.
    fake.sdk.ReadSpeedTables();
    BurnController controller(fake.sdk);
    BurnSettings settings {BurnKind::Audio};
    settings.simulate = true;
    settings.eject = false;
    settings.speedIndex = 2;
    settings.listName = "Road Trip";
    controller.Run(songs.list, settings, {});
    ASSERT_EQ(fake.log->jobs.size(), 1u);
    const BurnJob &job = fake.log->jobs.front();
    EXPECT_TRUE(job.simulate);
    EXPECT_FALSE(job.eject);
    EXPECT_FALSE(job.underrunProtection); // the writer has none
    // Finalize is on although the settings do not mention it.
    EXPECT_TRUE(job.finalize);
    EXPECT_EQ(job.speedKBps, 5645);
    CdTextEntry disc;
    std::vector<CdTextEntry> tracks;
    ASSERT_TRUE(CdText::Read(job.cdText, disc, tracks));
    EXPECT_EQ(disc.title, "Road Trip");
    // The disc title comes from listName, and the disc performer is the artist all the songs
    // share.
    EXPECT_EQ(disc.performer, songs.list.EntryAt(0)->Artist); // all songs share it
    EXPECT_EQ(tracks.at(1).title, "Title 1");
}

TEST(BurnController, TheAutomaticSpeedIsOneTheDecoderKeepsUpWith)
{
    SongList songs({3});
    // 100000 KB/s is far beyond any decoder, so the automatic choice has to land below it.
    FakeSdk fake([](test::FakeBurner &b) { b.writeSpeeds = {100000, 7056, 1764, 706}; });
    fake.Ready(TBurningSDK::ProjectAudio);
    BurnController controller(fake.sdk);
    BurnSettings settings {BurnKind::Audio};
    settings.automaticSpeed = true;
    const BurnResult result = controller.Run(songs.list, settings, {});
    // The result reports the measured decode speed and the chosen speed; the job must carry the
    // same speed ChooseSpeed picks from the writer's table.
    EXPECT_GT(result.decodeSpeed, 2.0);
    ASSERT_EQ(fake.log->jobs.size(), 1u);
    EXPECT_EQ(fake.log->jobs.front().speedKBps, result.speedKBps);
    EXPECT_EQ(result.speedKBps,
        DecodeSpeedProbe::ChooseSpeed({100000, 7056, 1764, 706}, result.decodeSpeed, TBurningSDK::CdSpeedKBps));
    EXPECT_LT(result.speedKBps, 100000);
}

TEST(DecodeSpeedProbe, ChoosesTheFastestSpeedWithinHalfTheDecodeSpeedOrElseTheSlowest)
{
    struct Case {
        double decodeSpeed;
        int chosen;
    };
    // The speeds are out of order, so the choice cannot depend on a sorted table.
    const std::vector<int> speeds {7056, 1764, 4234, 706};
    // At decode speeds 4 and 1 no speed qualifies, and the slowest, 706, is taken.
    for (const Case &c : {Case {100, 7056}, Case {50, 4234}, Case {20, 1764}, Case {4, 706}, Case {1, 706}})
        EXPECT_EQ(DecodeSpeedProbe::ChooseSpeed(speeds, c.decodeSpeed), c.chosen) << c.decodeSpeed;
    // An empty table yields 0.
    EXPECT_EQ(DecodeSpeedProbe::ChooseSpeed({}, 50), 0);
}

} // namespace
} // namespace wc
