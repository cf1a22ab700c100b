// The heart of the program from end to end, against the local demo service:
// sign in, ask for the radio list, record the wished song through lame and
// file it into the day's playlist, and what happens when things go wrong.

#include "gui/service/ServiceFlowFixture.h"
#include "library/SongCompleteness.h"
#include "library/TemporaryRecording.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace wc;
using namespace wc::test;

TEST_F(ServiceFlow, SignsInRecordsTheWishedSongAndFilesIt)
{
    startAndSignIn();
    EXPECT_TRUE(form->UserPanel()->text().contains("Logged in")) << form->UserPanel()->text().toStdString();
    EXPECT_TRUE(servicePages.isEmpty());
    EXPECT_EQ(form->Catcher().PasswordDigest, DemoService::PasswordDigest("catcher"));

    ASSERT_TRUE(requestRadioList());
    // The wish list page was read with the sign-in's cookie.
    EXPECT_FALSE(form->Catcher().WishListEmpty());
    ASSERT_TRUE(WaitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000)) << "the station is recorded";
    EXPECT_EQ(frame()->RecordFile(), TemporaryRecordingName(songFile())) << "the wished name only once filed";
    ASSERT_TRUE(waitForRecordingToEnd());
    ASSERT_TRUE(WaitUntil([this] { return !playlistFiles().isEmpty(); }, 5000));

    // Filed: in the day's playlist, tagged from the service's texts.
    EXPECT_EQ(playlistFiles(), QStringList {songFile()});
    ASSERT_TRUE(QFile::exists(songFile()));
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(songFile()));
    EXPECT_EQ(tag.Title(), kTitle);
    EXPECT_EQ(tag.Artist(), NormaliseArtist(kArtist)) << "the playlist files artists in its normal form";
    EXPECT_EQ(tag.Encoder(), "recorded by Wavecatchery.FM");
    // The kept part is the wished song with a little padding, not the lead
    // song or the fillers after it.
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.LoadFromFile(songFile()));
    EXPECT_GT(mpeg.Duration(), 6.0);
    EXPECT_LT(mpeg.Duration(), 10.5);
    EXPECT_EQ(demo->DeliveredWishes().size(), 1);

    // The wish is recorded: the next radio list names no station for it.
    const int stations = demo->RequestCount("/station/");
    tick();
    tick();
    EXPECT_EQ(demo->RequestCount("/station/"), stations);
}

TEST_F(ServiceFlow, AStationWhoseSongExistsIsSkipped)
{
    QDir().mkpath(file("music"));
    QFile existing(file("music/") + kArtist + " - " + kTitle + ".MP3");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    existing.close();
    startAndSignIn();
    ASSERT_TRUE(requestRadioList());
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(demo->RequestCount("/station/"), 0) << "the station is not played";
    EXPECT_FALSE(frame()->Radio().Busy());
    EXPECT_FALSE(form->Catcher().RadioPlaying);
    EXPECT_EQ(test::TempDir::read(existing.fileName()), "already here");
}

TEST_F(ServiceFlow, ASongNotLongerThanTheMinimumIsDeletedWithItsEntry)
{
    settings().SetMinDuration(60);
    startAndSignIn();
    ASSERT_TRUE(requestRadioList());
    ASSERT_TRUE(WaitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000));
    ASSERT_TRUE(waitForRecordingToEnd());
    // Filing follows the recording's end through the event queue.
    WaitUntil([this] { return !QFile::exists(songFile()) && !QFile::exists(TemporaryRecordingName(songFile())); },
        5000);
    EXPECT_FALSE(QFile::exists(songFile()));
    EXPECT_FALSE(QFile::exists(TemporaryRecordingName(songFile()))) << "nothing left to be filed again";
    EXPECT_TRUE(playlistFiles().isEmpty());
}

TEST_F(ServiceFlow, AStationThatDropsMidSongEndsTheSong)
{
    demo->SetStationDropAfterSeconds(5); // 2 s into the wished song
    settings().SetMinDuration(1);
    startAndSignIn();
    ASSERT_TRUE(requestRadioList());
    ASSERT_TRUE(WaitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000));
    ASSERT_TRUE(waitForRecordingToEnd()) << "the recording is handed over, not left running";
    ASSERT_TRUE(WaitUntil([this] { return !playlistFiles().isEmpty(); }, 5000));
    // Kept, but as a partial recording: the wished name stays free, so the
    // wish stays open.
    EXPECT_EQ(playlistFiles(), QStringList {PartialFileName(songFile())});
    EXPECT_FALSE(QFile::exists(songFile()));

    // The cycle goes on: the next tick asks again.
    EXPECT_TRUE(requestRadioList());
}

TEST_F(ServiceFlow, NotAuthenticatedLeadsBackToTheLogin)
{
    startAndSignIn();
    const int dialogs = loginDialogs;
    // The sign-in expires (the cookie is gone) while the page still shows
    // the wishes: the cycle asks for a radio list.
    for (const QNetworkCookie &cookie : ServiceCookies().AllCookies())
        ServiceCookies().deleteCookie(cookie);
    form->Catcher().RequestRadioList();
    ASSERT_TRUE(WaitUntil([this] { return !form->Catcher().RequestPending; }, 10000));
    EXPECT_FALSE(form->Catcher().LoggedIn);
    EXPECT_TRUE(form->UserPanel()->text().contains("Logged out"));
    EXPECT_FALSE(frame()->Radio().Busy());
    tick(); // not signed in: the tick posts the login
    ASSERT_TRUE(WaitUntil([&] { return loginDialogs > dialogs && !form->Catcher().RequestPending; }, 20000));
    EXPECT_TRUE(form->Catcher().LoggedIn);
}

TEST_F(ServiceFlow, WrongPasswordsShowTheFailurePageThenGiveUp)
{
    typedPassword = "wrong-password";
    form->Startup();
    ASSERT_TRUE(WaitUntil([this] { return boxes.size() == 1; }, 30000)) << servicePages.join('|').toStdString();
    EXPECT_EQ(servicePages.size(), 3);
    EXPECT_TRUE(servicePages.value(0).contains("signinfailure.cfm"));
    EXPECT_TRUE(boxes.value(0).startsWith("error:"));
    EXPECT_FALSE(form->Catcher().LoggedIn);
    EXPECT_EQ(demo->RequestCount("/client/CatcheryStart.aspx"), 4);
    EXPECT_TRUE(settings().LoginName() == "demo");
}

TEST_F(ServiceFlow, GarbageAndBrokenRadioListsDoNoHarm)
{
    startAndSignIn();
    demo->SetRadioListMode(demo::RadioListMode::Garbage);
    ASSERT_TRUE(requestRadioList());
    EXPECT_FALSE(frame()->Radio().Busy());
    EXPECT_TRUE(form->Catcher().LoggedIn);
    EXPECT_FALSE(form->Catcher().RequestPending);

    // The second entry lacks its artist: the first one still plays.
    demo->AddWish("The Loopback Singers", "Localhost Blues");
    demo->SetRadioListMode(demo::RadioListMode::BrokenEntry);
    ASSERT_TRUE(requestRadioList());
    EXPECT_EQ(frame()->Stations().Count(), 1);
    ASSERT_TRUE(WaitUntil([this] { return frame()->Radio().Busy(); }, 5000));
    frame()->Session().AbortSong();
    EXPECT_FALSE(QFile::exists(songFile())) << "an aborted recording is deleted";
}

TEST_F(ServiceFlow, ASlowServiceIsWaitedFor)
{
    demo->SetResponseDelayMs(1500);
    startAndSignIn();
    EXPECT_TRUE(form->Catcher().LoggedIn);
}

class ServiceFlowOffline : public ServiceFlow {
protected:
    void prepareProgramDir() override
    {
        serviceDown = true;
        ServiceFlow::prepareProgramDir();
    }
};

TEST_F(ServiceFlowOffline, AnUnreachableServiceShowsTheOfflinePages)
{
    form->Startup();
    WaitUntil([] { return false; }, 300);
    EXPECT_FALSE(form->Catcher().Online);
    ASSERT_EQ(servicePages.size(), 1);
    EXPECT_TRUE(servicePages.first().contains("WC_NoConnect_")) << servicePages.first().toStdString();
    EXPECT_TRUE(form->TopBanner()->CurrentUrl().toString().contains("WC_TopBanner_"));
    EXPECT_TRUE(form->WishListBrowser()->CurrentUrl().toString().contains("WC_WishlistOffline_"));
    EXPECT_EQ(loginDialogs, 0);
    form->TimerTimer();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(loginDialogs, 0) << "offline, the cycle never asks for the login";
}

TEST_F(ServiceFlow, BannerAndMemberPagesCarryTheSignIn)
{
    startAndSignIn();
    const QString digest = DemoService::PasswordDigest("catcher");
    const QString banner = form->TopBanner()->CurrentUrl().toString();
    EXPECT_TRUE(banner.contains("topbanner.cfm?u=demo&p=" + digest + "&l=")) << banner.toStdString();
    EXPECT_TRUE(banner.endsWith("&f=f") || banner.endsWith("&f=t"));

    hooks->OpenMemberPage(*form, TZephraSettings::PageHome());
    hooks->OpenFaq(*form);
    ASSERT_EQ(openedPages.size(), 2);
    EXPECT_TRUE(openedPages.at(0).contains("login.cfm?u=demo&p=" + digest + "&t=uhome&l="))
        << openedPages.at(0).toStdString();
    EXPECT_TRUE(openedPages.at(1).contains("miscFAQ.cfm?l="));
}

TEST_F(ServiceFlow, StopAsksBeforeARecordingIsGivenUp)
{
    settings().SetRecCancel(true);
    int asked = 0;
    int answer = QDialog::Rejected;
    hooks->RunCancelRecordingDialog = [&](QDialog &) {
        ++asked;
        return answer;
    };
    startAndSignIn();
    ASSERT_TRUE(requestRadioList());
    ASSERT_TRUE(WaitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000));
    const QString recording = frame()->RecordFile();

    frame()->ButtonStop()->click(); // "No": the recording goes on
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(frame()->RecordFile(), recording);
    EXPECT_TRUE(frame()->Radio().Busy());

    answer = QDialog::Accepted; // "Yes": given up and deleted
    frame()->ButtonStop()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(frame()->RecordFile().isEmpty());
    EXPECT_FALSE(frame()->Radio().Busy());
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_FALSE(form->Catcher().RadioPlaying) << "the search cycle goes on";
}
