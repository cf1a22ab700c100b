// The heart of the program from end to end, against the local demo service:
// sign in, ask for the radio list, record the wished song through lame and
// file it into the day's playlist, and what happens when things go wrong.

#include "app/AppFixture.h"
#include "app/BrowserView.h"
#include "app/FormStart.h"
#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"
#include "library/PlayList.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "metadata/Normalise.h"
#include "recorder/frame/FramePlayer.h"
#include "service/ServiceNetwork.h"
#include "service/ui/FormBrowserDialogError.h"
#include "service/ui/FormDialogLogin.h"
#include "service/ui/ServiceHooks.h"

#include "demo-service/DemoService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

using namespace wc;
using wc::demo::DemoService;
using wc::demo::DemoServiceConfig;

namespace {

// Runs the Qt event loop in short slices so queued replies, timers and page loads make progress
// while the test thread waits. It checks done() once more at the end, so a condition met in the
// last slice still counts. With a predicate that is always false it becomes a plain wait that
// keeps events flowing.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// The single wish the demo service is configured with; the expected target file and the tag checks
// are all derived from these two strings.
const QString kArtist = QStringLiteral("Wavecatchery Demo Band");
const QString kTitle = QStringLiteral("First Light");

} // namespace

class ServiceFlow : public test::AppTest {
protected:
    // Short songs, so that a recording takes seconds: a lead of 3 s, the
    // wished song of 7 s, then fillers.
    DemoServiceConfig demoConfig()
    {
        // Wished song begins 3 s into the stream and lasts 7 s; fillers follow it, which lets the
        // duration check later tell the kept part from its neighbours.
        DemoServiceConfig config;
        config.leadSeconds = 3;
        config.songSeconds = 7;
        config.fillerSeconds = 6;
        config.wishes = {{kArtist, kTitle}};
        return config;
    }

    void prepareProgramDir() override
    {
        demo = std::make_unique<DemoService>(demoConfig());
        ASSERT_TRUE(demo->Start()) << demo->ErrorString().toStdString();
        // When serviceDown is set, the client is pointed at a port nobody listens on while the
        // demo still runs, so only reachability differs between the online and offline fixtures.
        const QString base = serviceDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : demo->BaseUrl();
        QFile srv(programDir() + "Wavecatchery.srv");
        ASSERT_TRUE(srv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Client URL is stored scrambled with the settings key, one line ending in CRLF; the same
        // base serves both the web and client server entries in the ini below.
        srv.write(Scramble(base + "/client/", TZephraSettings::ScrambleKey()).toUtf8() + "\r\n");
        srv.close();
        QFile ini(programDir() + "Wavecatchery.Ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Start-up dialogs and first-start handling are switched off so Startup() does not stop on
        // a modal window; MinDuration comes from the field, and tests raise or lower it later
        // through settings().
        ini.write(QStringLiteral("[GLOBAL]\nFirstStart=0\nAutoUpdate=0\n"
                                 "[PATHES]\nMusic=%1\nPlayLists=%2\n"
                                 "[SERVICE]\nWebServer=%3\nClientServer=%3\n"
                                 "[RECORDER]\nMinDuration=%4\nSongPadding=1\nVirtualDevice=1\nAutoBitrate=1\n"
                                 "[LOGIN]\nAutoLogin=1\nName=demo\n"
                                 "[DIALOGS]\nWelcome=0\nRecCancel=0\n")
                      .arg(file("music"), file("playlists"), base)
                      .arg(minDuration)
                      .toUtf8());
    }

    void adjustEnvironment(SettingsEnvironment &env) override
    {
        // Real PATH lookup, so the recorder finds the installed encoder instead of the fixture's
        // default lookup.
        env.findProgram = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    }

    void SetUp() override
    {
        test::AppTest::SetUp();
        // Password is stored before the form is built, so auto-login sends it; the first test
        // checks the digest of this same value.
        settings().SetLoginPassword(password);
        // Emptying the cookie jar keeps a session from an earlier test from signing this one in
        // without a login.
        for (const QNetworkCookie &cookie : ServiceCookies().AllCookies())
            ServiceCookies().deleteCookie(cookie);
        hooks = new TServiceHooks;
        // Stands in for the modal login dialog: counts each call, overwrites the password field
        // only when a test set typedPassword, and either rejects or runs the login and returns the
        // dialog's own result.
        hooks->RunLoginDialog = [this](TFormDialogLogin &dialog) {
            ++loginDialogs;
            if (!typedPassword.isEmpty())
                dialog.EditPassword()->setText(typedPassword);
            if (!confirmLogin)
                return int(QDialog::Rejected);
            dialog.ExecuteLogin();
            return dialog.result();
        };
        // Service pages are only recorded by URL and accepted at once, so no modal browser blocks
        // the event loop; tests count and inspect these URLs.
        hooks->RunServicePage = [this](TFormBrowserDialogError &dialog) {
            servicePages << dialog.Browser()->CurrentUrl().toString();
            return int(QDialog::Accepted);
        };
        // Pages the program would open externally are collected instead of launching a browser.
        hooks->OpenInBrowser = [this](const QUrl &url) { openedPages << url.toString(); };
        form = std::make_unique<TFormStart>(hooks);
        frame()->Radio().Player().SelectOutputDevice(0);
    }

    void TearDown() override
    {
        // Form goes first, while the demo service it talks to and the base fixture's state still
        // exist.
        form.reset();
        if (demo)
            demo->Stop();
        test::AppTest::TearDown();
    }

    // Listens on an ephemeral local port only to learn a free number; the probe closes when it
    // goes out of scope, so connecting to that port is refused.
    static quint16 closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    TPlayerFrame *frame() const { return hooks->Frame(); }

    // Start-up up to the end of the first login loop.
    void startAndSignIn()
    {
        form->Startup();
        // Fails early when the service was not found online, printing the probe URL and music
        // folder to tell a config problem from a network one.
        ASSERT_TRUE(form->Online) << Settings().ProbeUrl().toStdString() << " music " << Settings().MusicDir().toStdString();
        // Passes only after at least one login dialog ran and its request finished, waiting up to
        // 20 s.
        ASSERT_TRUE(waitUntil([this] { return loginDialogs > 0 && !form->RequestPending; }, 20000));
        ASSERT_TRUE(form->LoggedIn) << servicePages.join('|').toStdString();
    }

    // One tick of the 30-second cycle, after the wish list page has loaded.
    void tick()
    {
        // Timer fires only after the wish list page is idle, then the wait repeats until both the
        // page and any request the tick posted have settled.
        waitUntil([this] { return !form->WishListBrowser()->IsLoading(); }, 10000);
        form->TimerTimer();
        waitUntil([this] { return !form->WishListBrowser()->IsLoading() && !form->RequestPending; }, 20000);
    }

    // Ticks until a radio list was requested and answered.
    bool requestRadioList()
    {
        // Counts radio list requests seen by the demo; at most four ticks are tried, stopping at
        // the first that raised the count, and the result is true only if a new request arrived.
        const int before = demo->RequestCount("/client/radiolist.asx");
        for (int i = 0; i < 4 && demo->RequestCount("/client/radiolist.asx") == before; ++i)
            tick();
        return demo->RequestCount("/client/radiolist.asx") > before;
    }

    // Path the frame derives from artist and title; RecordFile and playlist entries are compared
    // against it.
    QString songFile() const { return TPlayerFrame::TargetFile(kArtist, kTitle); }

    // Reloads the playlist from disk on each call, so polling with it sees what the form has
    // written; an empty or missing list gives an empty result.
    QStringList playlistFiles()
    {
        TPlayList list;
        list.LoadFromFile(form->RecordPlaylistPath);
        QStringList files;
        for (int i = 0; i < list.Count(); ++i) {
            list.SelectEntry(i);
            files << list.FullPath();
        }
        return files;
    }

    bool waitForRecordingToEnd()
    {
        // All three must hold: no file being recorded, the radio flag off and the player idle; up
        // to 40 s covers lead, song and fillers.
        return waitUntil([this] { return frame()->RecordFile().isEmpty() && !form->RadioPlaying && !frame()->Radio().Busy(); },
                         40000);
    }

    std::unique_ptr<DemoService> demo;
    // Set by ServiceFlowOffline before the config files are written.
    bool serviceDown = false;
    int minDuration = 3;
    QString password = QStringLiteral("catcher");
    // Empty means the stored password is left in the dialog.
    QString typedPassword;
    // False makes the login hook reject the dialog instead of logging in.
    bool confirmLogin = true;
    TServiceHooks *hooks = nullptr;
    std::unique_ptr<TFormStart> form;
    int loginDialogs = 0;
    QStringList servicePages, openedPages;
};

TEST_F(ServiceFlow, SignsInRecordsTheWishedSongAndFilesIt)
{
    startAndSignIn();
    EXPECT_TRUE(form->UserPanel()->text().contains("Logged in")) << form->UserPanel()->text().toStdString();
    EXPECT_TRUE(servicePages.isEmpty());
    // Digest of the password stored in SetUp, showing the login sent that password.
    EXPECT_EQ(form->PasswordDigest, DemoService::PasswordDigest("catcher"));

    ASSERT_TRUE(requestRadioList());
    // The wish list page was read with the sign-in's cookie.
    EXPECT_FALSE(hooks->WishListEmpty(*form));
    // Recording must begin within 10 s of the radio list being answered.
    ASSERT_TRUE(waitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000)) << "the station is recorded";
    EXPECT_EQ(frame()->RecordFile(), songFile());
    ASSERT_TRUE(waitForRecordingToEnd());
    // Playlist is written only after the recording is handed over, hence the separate wait.
    ASSERT_TRUE(waitUntil([this] { return !playlistFiles().isEmpty(); }, 5000));

    // Filed: in the day's playlist, tagged from the service's texts.
    EXPECT_EQ(playlistFiles(), QStringList{songFile()});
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
    // Song is 7 s with SongPadding=1; including the following 6 s filler would take the file past
    // 10.5 s.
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
    // Gives the program a second in which a station could start before the checks.
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(demo->RequestCount("/station/"), 0) << "the station is not played";
    EXPECT_FALSE(frame()->Radio().Busy());
    EXPECT_FALSE(form->RadioPlaying);
    EXPECT_EQ(test::TempDir::read(existing.fileName()), "already here");
}

TEST_F(ServiceFlow, ASongNotLongerThanTheMinimumIsDeletedWithItsEntry)
{
    // 60 s is far above the 7 s song, so the finished recording falls under the minimum.
    settings().SetMinDuration(60);
    startAndSignIn();
    ASSERT_TRUE(requestRadioList());
    ASSERT_TRUE(waitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000));
    ASSERT_TRUE(waitForRecordingToEnd());
    // Result is ignored here; the EXPECT below reports the outcome.
    waitUntil([this] { return !QFile::exists(songFile()); }, 5000);
    EXPECT_FALSE(QFile::exists(songFile()));
    EXPECT_TRUE(playlistFiles().isEmpty());
}

TEST_F(ServiceFlow, AStationThatDropsMidSongEndsTheSong)
{
    demo->SetStationDropAfterSeconds(5);   // 2 s into the wished song
    // A minimum of 1 s lets the 2 s cut-off song be kept and filed.
    settings().SetMinDuration(1);
    startAndSignIn();
    ASSERT_TRUE(requestRadioList());
    ASSERT_TRUE(waitUntil([this] { return !frame()->RecordFile().isEmpty(); }, 10000));
    ASSERT_TRUE(waitForRecordingToEnd()) << "the recording is handed over, not left running";
    ASSERT_TRUE(waitUntil([this] { return !playlistFiles().isEmpty(); }, 5000));
    EXPECT_EQ(playlistFiles(), QStringList{songFile()});

    // The cycle goes on: the next tick asks again.
    EXPECT_TRUE(requestRadioList());
}

TEST_F(ServiceFlow, NotAuthenticatedLeadsBackToTheLogin)
{
    startAndSignIn();
    const int dialogs = loginDialogs;
    // Deleting the session cookies after sign-in makes the next radio list request
    // unauthenticated.
    for (const QNetworkCookie &cookie : ServiceCookies().AllCookies())
        ServiceCookies().deleteCookie(cookie);
    ASSERT_TRUE(requestRadioList());
    EXPECT_FALSE(form->LoggedIn);
    EXPECT_TRUE(form->UserPanel()->text().contains("Logged out"));
    EXPECT_FALSE(frame()->Radio().Busy());
    tick();   // not signed in: the tick posts the login
    ASSERT_TRUE(waitUntil([&] { return loginDialogs > dialogs && !form->RequestPending; }, 20000));
    EXPECT_TRUE(form->LoggedIn);
}

TEST_F(ServiceFlow, WrongPasswordsShowTheFailurePageThenGiveUp)
{
    typedPassword = "wrong-password";
    form->Startup();
    // Waits for the single error box raised after giving up, up to 30 s since each attempt goes
    // through the service.
    ASSERT_TRUE(waitUntil([this] { return boxes.size() == 1; }, 30000)) << servicePages.join('|').toStdString();
    // Counts asserted for wrong passwords throughout: three failure pages shown, four start
    // requests sent, and the stored login name left as it was.
    EXPECT_EQ(servicePages.size(), 3);
    EXPECT_TRUE(servicePages.value(0).contains("signinfailure.cfm"));
    EXPECT_TRUE(boxes.value(0).startsWith("error:"));
    EXPECT_FALSE(form->LoggedIn);
    EXPECT_EQ(demo->RequestCount("/client/CatcheryStart.aspx"), 4);
    EXPECT_TRUE(settings().LoginName() == "demo");
}

TEST_F(ServiceFlow, GarbageAndBrokenRadioListsDoNoHarm)
{
    startAndSignIn();
    // Garbage first: the list is answered but nothing plays and the session stays signed in with
    // no request left pending.
    demo->SetRadioListMode(demo::RadioListMode::Garbage);
    ASSERT_TRUE(requestRadioList());
    EXPECT_FALSE(frame()->Radio().Busy());
    EXPECT_TRUE(form->LoggedIn);
    EXPECT_FALSE(form->RequestPending);

    // The second entry lacks its artist: the first one still plays.
    demo->AddWish("The Loopback Singers", "Localhost Blues");
    demo->SetRadioListMode(demo::RadioListMode::BrokenEntry);
    ASSERT_TRUE(requestRadioList());
    EXPECT_EQ(frame()->Stations().Count(), 1);
    ASSERT_TRUE(waitUntil([this] { return frame()->Radio().Busy(); }, 5000));
    // Aborting while the player is busy must remove the partly written file.
    frame()->AbortSong();
    EXPECT_FALSE(QFile::exists(songFile())) << "an aborted recording is deleted";
}

TEST_F(ServiceFlow, ASlowServiceIsWaitedFor)
{
    // Each response is held 1.5 s; the waits in startAndSignIn are long enough to absorb it.
    demo->SetResponseDelayMs(1500);
    startAndSignIn();
    EXPECT_TRUE(form->LoggedIn);
}

class ServiceFlowOffline : public ServiceFlow {
protected:
    void prepareProgramDir() override
    {
        // Must be set before the parent writes the config, since that is where the base URL is
        // chosen.
        serviceDown = true;
        ServiceFlow::prepareProgramDir();
    }
};

TEST_F(ServiceFlowOffline, AnUnreachableServiceShowsTheOfflinePages)
{
    form->Startup();
    // Short wait so any reply or page load queued by Startup is processed.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(form->Online);
    // Exactly one service page, the no-connection page, and the banner and wish list fall back to
    // their offline pages.
    ASSERT_EQ(servicePages.size(), 1);
    EXPECT_TRUE(servicePages.first().contains("WC_NoConnect_")) << servicePages.first().toStdString();
    EXPECT_TRUE(form->TopBanner()->CurrentUrl().toString().contains("WC_TopBanner_"));
    EXPECT_TRUE(form->WishListBrowser()->CurrentUrl().toString().contains("WC_WishlistOffline_"));
    EXPECT_EQ(loginDialogs, 0);
    // Even a tick while offline must not open the login dialog.
    form->TimerTimer();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(loginDialogs, 0) << "offline, the cycle never asks for the login";
}
