// The heart without a window, from end to end against the local demo
// service: sign in, ask for the radio list, record the wished song through
// lame and file it into the day's playlist; and what the cycle does when a
// song exists, a recording is too short or the member stops.

#include "catcher/Catcher.h"
#include "config/PathHelpers.h"
#include "config/SettingsFixture.h"
#include "library/PlayList.h"
#include "library/SongCompleteness.h"
#include "library/TemporaryRecording.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "metadata/Normalise.h"
#include "service/ServiceNetwork.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include "library/Mp3Fixture.h"

#include "demo-service/DemoService.h"

#include <QDate>
#include <QFile>
#include <QNetworkCookie>

#include <gtest/gtest.h>

using namespace wc;
using wc::demo::DemoService;
using wc::demo::DemoServiceConfig;
using wc::test::WaitUntil;

namespace {

const QString kArtist = QStringLiteral("Wavecatchery Demo Band");
const QString kTitle = QStringLiteral("First Light");

class CatcherFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        DemoServiceConfig config;
        config.leadSeconds = 3;
        config.songSeconds = 7;
        config.fillerSeconds = 6;
        config.wishes = {{kArtist, kTitle}};
        Configure(config);
        demo = std::make_unique<DemoService>(config);
        ASSERT_TRUE(demo->Start()) << demo->ErrorString().toStdString();
        fixture.writeProgramFile("Wavecatchery.srv",
            Scramble(demo->BaseUrl() + "/client/", TZephraSettings::ScrambleKey()).toUtf8() + "\r\n");
        fixture.writeProgramFile("Wavecatchery.Ini",
            QStringLiteral("[GLOBAL]\nFirstStart=0\nAutoUpdate=0\n"
                           "[PATHES]\nMusic=%1\nPlayLists=%2\n"
                           "[SERVICE]\nWebServer=%3\nClientServer=%3\n"
                           "[RECORDER]\nMinDuration=3\nSongPadding=1\nVirtualDevice=1\n"
                           "[LOGIN]\nName=demo\n")
                .arg(music(), fixture.home("Playlists"), demo->BaseUrl())
                .toUtf8());
        settings = fixture.loadWithInstalledPrograms();
        InstallSettings(settings.get());
        settings->SetLoginPassword(QStringLiteral("catcher"));
        for (const QNetworkCookie &cookie : ServiceCookies().AllCookies())
            ServiceCookies().deleteCookie(cookie);
        catcher = std::make_unique<Catcher>();
        catcher->Session().Radio().Player().SelectOutputDevice(0);
        QObject::connect(catcher.get(), &Catcher::songFiled, [this](int outcome, const QString &file, int) {
            filed << QStringLiteral("%1:%2").arg(outcome).arg(QFileInfo(file).fileName());
        });
        QObject::connect(
            catcher.get(), &Catcher::songExists, [this](const QString &file) { exists << QFileInfo(file).fileName(); });
    }

    virtual void Configure(DemoServiceConfig &) { }

    void TearDown() override
    {
        catcher.reset();
        demo->Stop();
        InstallSettings(nullptr);
    }

    QString music() const { return fixture.home("Music/Recordings"); }
    QString songFile() const { return RecordingSession::TargetFile(kArtist, kTitle); }

    void signIn()
    {
        Catcher::LoadServiceAddresses();
        ASSERT_TRUE(catcher->CheckConnection());
        catcher->Filer().Prepare(QDate::currentDate());
        ASSERT_TRUE(catcher->SignIn("demo", "catcher"));
        ASSERT_TRUE(WaitUntil([this] { return !catcher->Link().FetchingPage(); }, 10000));
    }

    // One tick of the cycle, waited for until its request is answered.
    void tick()
    {
        catcher->Tick();
        WaitUntil([this] { return !catcher->RequestPending && !catcher->Link().FetchingPage(); }, 20000);
    }

    bool waitForFiling(int count, int ms = 40000)
    {
        return WaitUntil([&] { return filed.size() >= count && !catcher->RadioPlaying; }, ms);
    }

    QStringList playlistFiles() const
    {
        TPlayList list;
        list.LoadFromFile(catcher->Filer().PlaylistPath());
        QStringList files;
        for (int i = 0; i < list.Count(); ++i) {
            list.SelectEntry(i);
            files << list.FullPath();
        }
        return files;
    }

    test::SettingsFixture fixture;
    std::unique_ptr<TZephraSettings> settings;
    std::unique_ptr<DemoService> demo;
    std::unique_ptr<Catcher> catcher;
    QStringList filed, exists;
};

} // namespace

TEST_F(CatcherFlow, SignsInRecordsTheWishedSongAndFilesIt)
{
    signIn();
    EXPECT_TRUE(catcher->LoggedIn);
    EXPECT_FALSE(catcher->WishListEmpty()) << "the wish list page was read with the sign-in's cookie";
    tick();
    ASSERT_TRUE(WaitUntil([this] { return !catcher->Session().RecordFile().isEmpty(); }, 10000));
    EXPECT_EQ(catcher->Session().RecordFile(), TemporaryRecordingName(songFile()));
    ASSERT_TRUE(waitForFiling(1));
    EXPECT_FALSE(QFile::exists(TemporaryRecordingName(songFile())));
    EXPECT_EQ(filed,
        QStringList {
            QStringLiteral("%1:%2").arg(int(RecordingFiler::Outcome::Kept)).arg(QFileInfo(songFile()).fileName())});
    EXPECT_EQ(playlistFiles(), QStringList {songFile()});
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(songFile()));
    EXPECT_EQ(tag.Title(), kTitle);
    EXPECT_EQ(tag.Encoder(), "recorded by Wavecatchery.FM");
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.LoadFromFile(songFile()));
    EXPECT_GT(mpeg.Duration(), 6.0);
    EXPECT_LT(mpeg.Duration(), 10.5);
    EXPECT_EQ(demo->DeliveredWishes().size(), 1);
}

// While the service lists an already recorded song first, the wished songs
// on the stations after it are recorded in the same cycle.
TEST_F(CatcherFlow, TheStationsAfterAnExistingSongAreTried)
{
    QDir().mkpath(music());
    QFile existing(songFile());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    existing.close();
    demo->AddWish("The Loopback Singers", "Localhost Blues");
    signIn();
    tick();
    ASSERT_EQ(exists.size(), 1) << "the first station's song exists";
    const QString second = RecordingSession::TargetFile("The Loopback Singers", "Localhost Blues");
    ASSERT_TRUE(WaitUntil([&] { return catcher->Session().RecordFile() == TemporaryRecordingName(second); }, 10000));
    EXPECT_TRUE(catcher->RequestPending || catcher->RadioPlaying);
    ASSERT_TRUE(waitForFiling(1));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(test::TempDir::read(songFile()), "already here");
}

TEST_F(CatcherFlow, NoSecondRadioListWhileTuning)
{
    signIn();
    int ticksDuringTuning = 0;
    QObject::connect(catcher.get(), &Catcher::stationTuned, [&] {
        // A tick while the station is being tuned in must not ask again.
        const int before = demo->RequestCount("/client/radiolist.asx");
        EXPECT_TRUE(catcher->RequestPending);
        catcher->Tick();
        ticksDuringTuning += demo->RequestCount("/client/radiolist.asx") - before;
    });
    catcher->Tick();
    ASSERT_TRUE(WaitUntil([this] { return !catcher->Session().RecordFile().isEmpty(); }, 10000));
    EXPECT_EQ(ticksDuringTuning, 0);
    catcher->FinishNow();
}

TEST_F(CatcherFlow, StoppingFilesWhatWasRecordedByTheMinimumLength)
{
    signIn();
    tick();
    ASSERT_TRUE(WaitUntil([this] { return !catcher->Session().RecordFile().isEmpty(); }, 10000));
    settings->SetMinDuration(600);
    catcher->FinishNow();
    EXPECT_FALSE(catcher->Session().Tuned());
    ASSERT_EQ(filed.size(), 1) << "filed at once, not left for later";
    EXPECT_TRUE(filed.first().startsWith(QString::number(int(RecordingFiler::Outcome::TooShort))));
    EXPECT_FALSE(QFile::exists(songFile()));
    EXPECT_TRUE(playlistFiles().isEmpty());
}

TEST_F(CatcherFlow, AWrongPasswordIsRefused)
{
    Catcher::LoadServiceAddresses();
    ASSERT_TRUE(catcher->CheckConnection());
    EXPECT_FALSE(catcher->SignIn("demo", "wrong"));
    EXPECT_FALSE(catcher->LoggedIn);
}

// Stations whose wished song is already playing when the service lists them.
class CatcherLateTuneIn : public CatcherFlow {
protected:
    void Configure(DemoServiceConfig &config) override
    {
        config.leadSeconds = 0;
        config.songSeconds = 6;
    }
};

// Tuned in during the song: the recording is partial, kept aside, and the
// wish stays open; tuning in during the song again while that partial is
// kept leaves the station at once.
TEST_F(CatcherLateTuneIn, ASongPlayingAtTuneInIsKeptPartialAndTheWishStaysOpen)
{
    settings->SetMinDuration(2);
    QStringList left;
    QObject::connect(catcher.get(), &Catcher::stationLeft,
        [&left](const QString &, const QString &title, const QString &) { left << title; });
    signIn();
    tick();
    ASSERT_TRUE(waitForFiling(1));
    const QString partial = PartialFileName(songFile());
    EXPECT_EQ(filed,
        QStringList {
            QStringLiteral("%1:%2").arg(int(RecordingFiler::Outcome::KeptPartial)).arg(QFileInfo(partial).fileName())});
    EXPECT_EQ(catcher->LastFiledReason(), "tuned in late");
    EXPECT_FALSE(QFile::exists(songFile())) << "nothing under the wished name";
    EXPECT_EQ(playlistFiles(), QStringList {partial});

    // The service lists the station again (this demo takes a song it
    // streamed whole for delivered).
    demo->AddWish(kArtist, kTitle);
    QStringList tuned;
    QObject::connect(catcher.get(), &Catcher::stationTuned,
        [&tuned](const QString &, const QString &title, const QString &) { tuned << title; });
    tick();
    ASSERT_TRUE(WaitUntil([&] { return !left.isEmpty() && !catcher->RadioPlaying; }, 20000))
        << tuned.join(',').toStdString();
    EXPECT_EQ(left, QStringList {kTitle});
    EXPECT_EQ(filed.size(), 1) << "nothing more recorded";
    EXPECT_FALSE(catcher->Session().Tuned());
}

// A station that drops during the song leaves a partial recording, for that
// reason.
TEST_F(CatcherFlow, ADroppedRecordingIsPartial)
{
    demo->SetStationDropAfterSeconds(6);
    settings->SetMinDuration(1);
    signIn();
    tick();
    ASSERT_TRUE(waitForFiling(1));
    EXPECT_TRUE(filed.first().startsWith(QString::number(int(RecordingFiler::Outcome::KeptPartial))))
        << filed.join(',').toStdString();
    EXPECT_EQ(catcher->LastFiledReason(), "dropped");
    EXPECT_FALSE(QFile::exists(songFile()));
}

// What a run cut short left is filed at the start, by the one catcher that
// holds the music folder: a second one on the same folder might take the
// first one's recording under way for a leftover.
TEST_F(CatcherFlow, LeftoversAreFiledAtTheStartByTheCatcherThatHoldsTheMusicFolder)
{
    settings->SetMinDuration(20);
    const QString leftover = test::WriteMp3(TemporaryRecordingName(songFile()), 30);
    Catcher second;
    QStringList told;
    for (Catcher *each : {catcher.get(), &second})
        QObject::connect(each, &Catcher::leftoverFiled,
            [&told, each](const QString &recording, int outcome, const QString &file, int) {
                told << QStringLiteral("%1:%2:%3:%4")
                            .arg(each->objectName(), QFileInfo(recording).fileName())
                            .arg(outcome)
                            .arg(QFileInfo(file).fileName());
            });
    catcher->setObjectName("first");
    second.setObjectName("second");
    catcher->Filer().Prepare(QDate::currentDate());
    second.Filer().Prepare(QDate::currentDate());

    EXPECT_TRUE(catcher->FileLeftovers());
    EXPECT_EQ(told,
        QStringList {QStringLiteral("first:%1:%2:%3")
                         .arg(QFileInfo(leftover).fileName())
                         .arg(int(RecordingFiler::Outcome::KeptPartial))
                         .arg(QFileInfo(PartialFileName(songFile())).fileName())})
        << told.join(',').toStdString();
    EXPECT_EQ(playlistFiles(), QStringList {PartialFileName(songFile())});
    EXPECT_FALSE(QFile::exists(songFile())) << "the wish stays open";

    test::WriteMp3(TemporaryRecordingName(songFile()), 40); // as if the first recorded it now
    EXPECT_FALSE(second.FileLeftovers());
    EXPECT_TRUE(QFile::exists(TemporaryRecordingName(songFile()))) << "the first one's recording is left alone";
    EXPECT_EQ(told.size(), 1);
}
