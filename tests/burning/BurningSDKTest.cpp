/*
 * Tests TBurningSDK over the fake burner. It covers activation, which only one component in the
 * process holds at a time; device and medium queries; speed texts and tables; and how an audio or
 * data project becomes the BurnJob the fake logs. Most tests go through FakeSdk::Ready, which
 * activates, reads devices, selects the first and creates a project. The audio test then runs Burn
 * and waits for its done event. Errors show both as EBurningSDK exceptions and as LastError codes
 * with ErrorText.
 */
#include "burning/BurningSDK.h"

#include "burning/BurnSongs.h"
#include "burning/CdAudioTrack.h"
#include "burning/EBurningSDK.h"
#include "support/Wait.h"

#include <QThread>

#include <gtest/gtest.h>

namespace wc {
namespace {

using test::FakeSdk;

TEST(BurningSDK, OnlyOneComponentIsActiveAndAnInactiveOneRefusesDeviceSpeedAndProjectCalls)
{
    FakeSdk first;
    FakeSdk second;
    first.sdk.SetActive(true);
    ASSERT_TRUE(first.sdk.Active());
    first.sdk.SetActive(true); // no change
    // Activating an active component again must not initialize the library a second time.
    EXPECT_EQ(first.log->calls.count("Initialize"), 1);
    // While first is active, second throws and stays inactive.
    EXPECT_THROW(second.sdk.SetActive(true), EBurningSDK);
    EXPECT_FALSE(second.sdk.Active());

    // Each call that needs an active component throws the same EBurningSDK and also sets
    // ErrNotActive with its text.
    const std::vector<std::function<void()>> calls {[&] { second.sdk.ReadDevices(); },
        [&] { second.sdk.SelectDevice("/dev/sr0"); }, [&] { second.sdk.MaxBurnSpeedText(); },
        [&] { second.sdk.ReadSpeedTables(); }, [&] { second.sdk.CreateProject(0); },
        [&] { second.sdk.AddFile("/x.mp3", "\\"); }, [&] { second.sdk.Burn(); }};
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EBurningSDK &e) {
            EXPECT_EQ(e.Text(), QStringLiteral("TBurningSDK must be Active for this function"));
            EXPECT_EQ(second.sdk.LastError(), TBurningSDK::ErrNotActive);
            EXPECT_EQ(second.sdk.ErrorText(), QStringLiteral("SDK DLL is not initialized"));
        }
    }
    first.sdk.SetActive(false);
    first.sdk.SetActive(false);
    // Deactivation is idempotent like activation, so Finish runs once; afterwards the second
    // component can take over.
    EXPECT_EQ(first.log->calls.count("Finish"), 1);
    second.sdk.SetActive(true);
    EXPECT_TRUE(second.sdk.Active());
}

TEST(BurningSDK, ALibraryThatWillNotStartLeavesTheComponentInactiveWithItsError)
{
    FakeSdk refusing([](test::FakeBurner &burner) { burner.initializeFails = true; });
    refusing.sdk.SetActive(true);
    EXPECT_FALSE(refusing.sdk.Active());
    EXPECT_EQ(refusing.sdk.LastError(), TBurningSDK::ErrStart);
    EXPECT_EQ(refusing.sdk.ErrorText(), QStringLiteral("the fake library will not start"));

    // A factory that returns no burner stands for a library that cannot be loaded.
    TBurningSDK missing(nullptr, [] { return std::unique_ptr<IBurner>(); });
    missing.SetActive(true);
    EXPECT_FALSE(missing.Active());
    EXPECT_EQ(missing.ErrorText(), QStringLiteral("SDK DLL file not found"));
    // Neither holds the process's one place.
    FakeSdk next;
    next.sdk.SetActive(true);
    EXPECT_TRUE(next.sdk.Active());
}

TEST(BurningSDK, WritersMediumAndCapabilitiesOfTheChosenOne)
{
    FakeSdk fake([](test::FakeBurner &burner) {
        burner.drives.push_back(test::FakeDrive("/dev/sr1", {BurnerCapability::WriteTest}));
    });
    fake.sdk.SetActive(true);
    ASSERT_TRUE(fake.sdk.ReadDevices());
    // Devices are numbered from 1: the fake's own drive is 1 and the added one is 2, so 0 and 3
    // throw.
    ASSERT_EQ(fake.sdk.DeviceCount(), 2);
    EXPECT_EQ(fake.sdk.DeviceName(2), QStringLiteral("/dev/sr1 (FAKE WRITER 52X)"));
    EXPECT_THROW(fake.sdk.DeviceName(3), EBurningSDK);
    EXPECT_THROW(fake.sdk.DeviceName(0), EBurningSDK);
    // Selecting an unknown path fails with ErrDevice, and the path appears in the error text.
    EXPECT_FALSE(fake.sdk.SelectDevice("/dev/sr7"));
    EXPECT_EQ(fake.sdk.LastError(), TBurningSDK::ErrDevice);
    EXPECT_TRUE(fake.sdk.ErrorText().contains("/dev/sr7"));

    ASSERT_TRUE(fake.sdk.SelectDevice("/dev/sr1"));
    ASSERT_TRUE(fake.sdk.SelectDevice("/dev/sr1"));
    // Selecting the drive that is already selected does not reach the burner again.
    EXPECT_EQ(fake.log->calls.count("Select /dev/sr1"), 1);
    // The capability listed for FakeDrive is one it lacks: /dev/sr1 has no write test but keeps
    // underrun protection.
    EXPECT_FALSE(fake.sdk.Capability(BurnerCapability::WriteTest));
    EXPECT_TRUE(fake.sdk.Capability(BurnerCapability::UnderrunProtection));
    QString vendor, product, revision;
    ASSERT_TRUE(fake.sdk.DeviceInformation(vendor, product, revision));
    EXPECT_EQ(vendor + "|" + product + "|" + revision, QStringLiteral("FAKE|WRITER 52X|1.00"));
    EXPECT_TRUE(fake.sdk.DeviceReady());
    BurnerMedium medium;
    ASSERT_TRUE(fake.sdk.MediumInformation(medium));
    EXPECT_TRUE(medium.IsCd());
    EXPECT_EQ(medium.status, MediumStatus::Empty);
}

TEST(BurningSDK, NoMediumIsAFailureWithTheWriterNamed)
{
    // An empty medium value means no disc in the drive, so both the ready check and the medium
    // query fail, with ErrMedium.
    FakeSdk fake([](test::FakeBurner &burner) { burner.medium = {}; });
    fake.Ready(TBurningSDK::ProjectData);
    EXPECT_FALSE(fake.sdk.DeviceReady());
    BurnerMedium medium;
    EXPECT_FALSE(fake.sdk.MediumInformation(medium));
    EXPECT_EQ(fake.sdk.LastError(), TBurningSDK::ErrMedium);
}

TEST(BurningSDK, SpeedTextsAndTablesFromTheDrive)
{
    struct Case {
        double factor;
        const char *text;
    };
    // Whole factors print without decimals and others with one; 7056 and 1764 KB/s divided by
    // 176.4 give 40x and 10x.
    for (const Case &c : {Case {48.0, "48x"}, Case {7056 / 176.4, "40x"}, Case {1764 / 176.4, "10x"},
             Case {2.4, "2.4x"}, Case {16.0 * 1385 / 1385, "16x"}})
        EXPECT_EQ(TBurningSDK::SpeedText(c.factor), QString::fromLatin1(c.text));

    FakeSdk fake;
    fake.Ready(TBurningSDK::ProjectAudio);
    BurnerMedium medium;
    fake.sdk.MediumInformation(medium);
    // MaxBurnSpeedText is read once MediumInformation has run, and gives 40x here.
    EXPECT_EQ(fake.sdk.MaxBurnSpeedText(), QStringLiteral("40x"));
    fake.sdk.ReadSpeedTables();
    // Burn speeds are numbered from 1: entry 1 is the 7056 KB/s maximum, entry 4 is 10x (1764),
    // and entry 5 is out of range.
    ASSERT_EQ(fake.sdk.BurnSpeedCount(), 4);
    EXPECT_EQ(fake.sdk.BurnSpeedValue(1), 7056);
    EXPECT_EQ(fake.sdk.BurnSpeedText(4), QStringLiteral("10x"));
    EXPECT_THROW(fake.sdk.BurnSpeedValue(5), EBurningSDK);
    // The read speeds are probed from the maximum down, each one below what
    // the drive took, and the speed it had is set back.
    EXPECT_EQ(fake.sdk.ReadSpeedCount(), 3);
    EXPECT_EQ(fake.log->readSpeedsSet, (std::vector<int> {8467, 8466, 7055, 4233, 4234}));
}

// The audio path up to the burner: each track's PCM as the drive reads it,
// its pre-gap, and the CD-TEXT packs of the disc.
TEST(BurningSDK, AnAudioProjectHandsTheBurnerCdAudioPregapsAndCdText)
{
    test::TempDir dir;
    const QString one = test::MakeWav(dir.file("one.wav"), 1.0);
    const QString two = test::MakeSong(dir.file("two.mp3"), "sine=frequency=500", 0.5, 2, 2.0);
    FakeSdk fake;
    fake.Ready(TBurningSDK::ProjectAudio);
    QStringList added;
    // OnAddFile reports the disc path of each accepted file, and the root "\\" becomes "/".
    fake.sdk.OnAddFile = [&added](const QString &, const QString &discPath) { added.append(discPath); };
    ASSERT_TRUE(fake.sdk.AddFile(one, "\\", false, 0, {"First", "Ann"}));
    ASSERT_TRUE(fake.sdk.AddFile(two, "\\", false, 0, {"Second", "Bob"}));
    // 3000 bytes of 'z' are not audio, so AddFile returns false with ErrFile and OnAddFile is not
    // called for that file.
    EXPECT_FALSE(fake.sdk.AddFile(dir.write("broken.mp3", QByteArray(3000, 'z')), "\\"));
    EXPECT_EQ(fake.sdk.LastError(), TBurningSDK::ErrFile);
    EXPECT_EQ(added, (QStringList {"/one.wav", "/two.mp3"}));
    fake.sdk.SetDiscText({"Mix", "Various"});
    // Prepare has to succeed before Burn.
    ASSERT_TRUE(fake.sdk.Prepare());

    QStringList decoded;
    QThread *eventThread = nullptr;
    // A percent reaching 100 marks a finished track; the thread is recorded to check that events
    // arrive on the test's own thread.
    fake.sdk.OnAudioDecoder = [&](const QString &file, double percent, bool) {
        eventThread = QThread::currentThread();
        if (percent >= 100)
            decoded.append(QFileInfo(file).fileName());
    };
    QString doneError = "not yet";
    fake.sdk.OnBurnDone = [&doneError](const QString &error) { doneError = error; };
    // Burn returns at once and the burn ends with OnBurnDone; an empty error means success, so the
    // sentinel tells "not called yet" apart from success, with up to 5000 ms to wait.
    ASSERT_TRUE(fake.sdk.Burn());
    ASSERT_TRUE(test::WaitUntil([&] { return doneError != "not yet"; }, 5000));
    EXPECT_EQ(doneError, QString());
    EXPECT_EQ(decoded, (QStringList {"one.wav", "two.mp3"}));
    EXPECT_EQ(eventThread, QThread::currentThread());

    ASSERT_EQ(fake.log->jobs.size(), 1u);
    const BurnJob &job = fake.log->jobs.front();
    EXPECT_EQ(job.kind, BurnKind::Audio);
    ASSERT_EQ(job.tracks.size(), 2u);
    // 150 sectors is a 2 s pre-gap: the 1 s WAV fills 75 sectors of 2352 bytes, since 44100 frames
    // / 588 frames per sector = 75.
    EXPECT_EQ(job.tracks[0].pregapSectors, 150);
    EXPECT_EQ(job.tracks[1].pregapSectors, 150);
    ASSERT_EQ(fake.log->trackAudio.size(), 2u);
    EXPECT_EQ(fake.log->trackAudio[0].size(), 75 * 2352);
    // The first 44100 × 4 bytes, one second of 16-bit stereo, match the WAV's samples exactly.
    EXPECT_EQ(fake.log->trackAudio[0].left(44100 * 4), test::WavSamples(one));
    EXPECT_EQ(fake.log->trackAudio[1].size() % 2352, 0);
    // 176400 bytes make one second; the MP3 track is whole sectors and about 2 s long.
    EXPECT_NEAR(fake.log->trackAudio[1].size() / 176400.0, 2.0, 0.06);
    CdTextEntry disc;
    std::vector<CdTextEntry> tracks;
    ASSERT_TRUE(CdText::Read(job.cdText, disc, tracks));
    EXPECT_EQ(disc.title + "/" + disc.performer, QStringLiteral("Mix/Various"));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].title + "/" + tracks[1].performer, QStringLiteral("Second/Bob"));
    // 1 s plus 2 s of audio, plus two 2 s pre-gaps, gives about 7 s.
    EXPECT_NEAR(fake.sdk.ProjectSeconds(), 1.0 + 2.0 + 2 + 2, 0.1);
}

TEST(BurningSDK, TheOptionsGoIntoTheJob)
{
    FakeSdk fake;
    fake.Ready(TBurningSDK::ProjectData);
    test::TempDir dir;
    ASSERT_TRUE(fake.sdk.AddFile(dir.write("a/song.mp3", "abc"), "\\music"));
    // SetSwitches replaces the defaults, so Joliet, eject and underrun protection, which are on by
    // default, end up off.
    fake.sdk.Options().SetSwitches({osTestBurn, osFinalize});
    fake.sdk.Options().SetVolumeLabel("MIX");
    fake.sdk.SetBurnSpeed(1764);
    const BurnJob job = fake.sdk.Job();
    EXPECT_TRUE(job.simulate);
    EXPECT_TRUE(job.finalize);
    EXPECT_FALSE(job.joliet);
    EXPECT_FALSE(job.eject);
    EXPECT_FALSE(job.underrunProtection);
    EXPECT_EQ(job.speedKBps, 1764);
    EXPECT_EQ(job.volumeLabel, "MIX");
    ASSERT_EQ(job.files.size(), 1u);
    // The disc folder "\\music" plus the file name give "/music/song.mp3"; the source folder "a"
    // is not kept.
    EXPECT_EQ(job.files[0].discPath, "/music/song.mp3");
}

} // namespace
} // namespace wc
