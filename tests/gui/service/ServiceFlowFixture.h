/*
 * Sets up the main window against a local demo service for end-to-end service tests.
 * prepareProgramDir starts the demo service, then writes the scrambled server file and the
 * settings file that point the program at it. SetUp clears the shared cookies, installs hooks that
 * answer the login and service page dialogs and record the addresses shown, and builds the main
 * window. Tests call startAndSignIn first, then tick or requestRadioList to drive the cycle, and
 * check results with waitForRecordingToEnd, songFile and playlistFiles. The fields serviceDown,
 * minDuration, password, typedPassword and confirmLogin steer what is written and how the login
 * dialog is answered.
 */
#pragma once

// The main window with its service work against the local demo service:
// short demo songs, settings in a program folder of the test's own, the
// dialogs answered by the test.

#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/base/AppFixture.h"
#include "gui/browser/BrowserView.h"
#include "gui/recorder/PlayerFrame.h"
#include "gui/service/FormBrowserDialogError.h"
#include "gui/service/FormDialogLogin.h"
#include "gui/service/ServiceHooks.h"
#include "gui/shell/FormStart.h"
#include "library/PlayList.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "metadata/Normalise.h"
#include "service/ServiceNetwork.h"
#include "support/Wait.h"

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

namespace wc::test {

using wc::demo::DemoService;
using wc::demo::DemoServiceConfig;

// The demo service wishes for exactly this song, and songFile names the file it should be recorded
// to.
inline const QString kArtist = QStringLiteral("Wavecatchery Demo Band");
inline const QString kTitle = QStringLiteral("First Light");

class ServiceFlow : public AppTest {
protected:
    // Short songs, so that a recording takes seconds: a lead of 3 s, the
    // wished song of 7 s, then fillers.
    DemoServiceConfig demoConfig()
    {
        DemoServiceConfig config;
        config.leadSeconds = 3;
        config.songSeconds = 7;
        config.fillerSeconds = 6;
        // There is a single wish, so a cycle has one song to catch.
        config.wishes = {{kArtist, kTitle}};
        return config;
    }

    void prepareProgramDir() override
    {
        // The demo service must be running before the files are written, because both files carry
        // its address.
        demo = std::make_unique<DemoService>(demoConfig());
        ASSERT_TRUE(demo->Start()) << demo->ErrorString().toStdString();
        // With serviceDown, the program gets a loopback port nobody listens on, so every service
        // request fails.
        const QString base = serviceDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : demo->BaseUrl();
        QFile srv(programDir() + "Wavecatchery.srv");
        ASSERT_TRUE(srv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The client address is written scrambled with the settings' key, as one line ending in
        // CRLF.
        srv.write(Scramble(base + "/client/", TZephraSettings::ScrambleKey()).toUtf8() + "\r\n");
        srv.close();
        QFile ini(programDir() + "Wavecatchery.Ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The web and client servers share one base address. MinDuration comes from the
        // minDuration field, so a derived fixture can change it before the file is written.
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
        env.findProgram = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    }

    void SetUp() override
    {
        AppTest::SetUp();
        settings().SetLoginPassword(password);
        // The cookie jar is shared across tests, so without this a sign-in from an earlier test
        // would carry over.
        for (const QNetworkCookie &cookie : ServiceCookies().AllCookies())
            ServiceCookies().deleteCookie(cookie);
        hooks = new TServiceHooks;
        // A set typedPassword replaces what the dialog shows, and confirmLogin false makes the
        // dialog count as cancelled without any login.
        hooks->RunLoginDialog = [this](TFormDialogLogin &dialog) {
            ++loginDialogs;
            if (!typedPassword.isEmpty())
                dialog.EditPassword()->setText(typedPassword);
            if (!confirmLogin)
                return int(QDialog::Rejected);
            dialog.ExecuteLogin();
            return dialog.result();
        };
        // Service pages are recorded by address and accepted at once, without being shown.
        hooks->RunServicePage = [this](TFormBrowserDialogError &dialog) {
            servicePages << dialog.Browser()->CurrentUrl().toString();
            return int(QDialog::Accepted);
        };
        hooks->OpenInBrowser = [this](const QUrl &url) { openedPages << url.toString(); };
        form = std::make_unique<TFormStart>(hooks);
        frame()->Radio().Player().SelectOutputDevice(0);
    }

    void TearDown() override
    {
        form.reset();
        if (demo)
            demo->Stop();
        AppTest::TearDown();
    }

    // Listening on port 0 gets a free port from the system. Returning destroys the listener, so
    // the port is closed unless something else takes it.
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
        // Online must be true right after start-up; the failure message shows the probe address
        // and music folder.
        ASSERT_TRUE(form->Catcher().Online)
            << Settings().ProbeUrl().toStdString() << " music " << Settings().MusicDir().toStdString();
        // Sign-in counts as done once at least one login dialog was answered and no request is
        // pending, within 20 s.
        ASSERT_TRUE(WaitUntil([this] { return loginDialogs > 0 && !form->Catcher().RequestPending; }, 20000));
        ASSERT_TRUE(form->Catcher().LoggedIn) << servicePages.join('|').toStdString();
    }

    // One tick of the 30-second cycle, after the wish list page has loaded.
    void tick()
    {
        // The outcome of neither wait is checked, so a tick still runs after 10 s of loading.
        WaitUntil([this] { return !form->WishListBrowser()->IsLoading(); }, 10000);
        form->TimerTimer();
        WaitUntil(
            [this] {
                return !form->WishListBrowser()->IsLoading() && !form->Catcher().RequestPending
                    && !form->Catcher().Link().FetchingPage();
            },
            20000);
    }

    // Ticks until a radio list was requested and answered.
    bool requestRadioList()
    {
        // Ticks at most four times, stopping at the first tick that raises the radio list request
        // count; returns true only if the count rose.
        const int before = demo->RequestCount("/client/radiolist.asx");
        for (int i = 0; i < 4 && demo->RequestCount("/client/radiolist.asx") == before; ++i)
            tick();
        return demo->RequestCount("/client/radiolist.asx") > before;
    }

    QString songFile() const { return RecordingSession::TargetFile(kArtist, kTitle); }

    QStringList playlistFiles()
    {
        // Each entry is selected in turn to read its full path, so the files come in list order.
        TPlayList list;
        list.LoadFromFile(form->RecordPlaylistPath());
        QStringList files;
        for (int i = 0; i < list.Count(); ++i) {
            list.SelectEntry(i);
            files << list.FullPath();
        }
        return files;
    }

    bool waitForRecordingToEnd()
    {
        // Recording counts as over when no record file is set, the catcher is not playing and the
        // radio is idle, all within 40 s.
        return WaitUntil(
            [this] {
                return frame()->RecordFile().isEmpty() && !form->Catcher().RadioPlaying && !frame()->Radio().Busy();
            },
            40000);
    }

    std::unique_ptr<DemoService> demo;
    bool serviceDown = false;
    // Seconds, written to the settings file as the recorder's MinDuration.
    int minDuration = 3;
    QString password = QStringLiteral("catcher");
    QString typedPassword;
    bool confirmLogin = true;
    TServiceHooks *hooks = nullptr;
    std::unique_ptr<TFormStart> form;
    int loginDialogs = 0;
    QStringList servicePages, openedPages;
};

} // namespace wc::test
