/*
 * Tests the main window TFormStart with its outside effects routed through RecordingHooks. The
 * hooks log each request in the fake service link's shared calls list and hand the window a
 * FakePlaylist that logs every playlist operation. The tests check from these logs how the timer
 * tick decides, how the day's record playlist is chosen and how recorded songs are filed. They
 * also cover dialogs run with the timer paused, closing, online and offline startup and the toggle
 * buttons. Filing is posted: songRecorded only sets RecordedFile, so tests process events before
 * checking. Two tests start the built program as separate processes, and the last one files into
 * the real playlist.
 */
#include "gui/shell/FormStart.h"
#include "catcher/FakeServiceLink.h"
#include "config/PathHelpers.h"
#include "config/SystemHelpers.h"
#include "gui/base/AppFixture.h"
#include "gui/export/FormDialogExportMP3.h"
#include "gui/library/FormPlaylist.h"
#include "gui/library/StringPlayList.h"
#include "library/Mp3Fixture.h"
#include "metadata/MPEGaudio.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <QCloseEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>

using wc::IRecordPlaylist;
using wc::TFormStart;
using wc::TStartHooks;

namespace {

// A record playlist that knows one entry per added file, with durations the
// test sets.
class FakePlaylist final : public IRecordPlaylist {
public:
    void Clear() override { log << "clear"; }
    bool LoadFromFile(const QString &) override
    {
        log << "load";
        return true;
    }
    bool SaveToFile(const QString &path) override
    {
        log << "save:" + QFileInfo(path).fileName();
        return true;
    }
    // With refuse set the file is not accepted, as a duplicate would be refused, and current keeps
    // its previous path.
    bool AddFile(const QString &path) override
    {
        log << "add";
        if (refuse)
            return false;
        current = path;
        return true;
    }
    // The duration the test set, whichever file is current; the filing compares it with
    // MinDuration.
    int CurrentDurationSeconds() const override { return duration; }
    QString CurrentFullPath() const override { return current; }
    bool SelectFile(const QString &path) override
    {
        log << "select";
        current = path;
        return false;
    }
    void SetCurrentComment(const QString &comment) override { log << "comment:" + comment; }
    bool WriteCurrentTags(const QString &encoder) override
    {
        log << "tags:" + encoder;
        // The write is logged first; tagsFail then makes it report failure.
        return !tagsFail;
    }
    void DeleteCurrent() override { log << "delete"; }

    // The filing tests compare the whole sequence, for example load, add, tags and save for a kept
    // song.
    QStringList log;
    QString current;
    int duration = 0;
    bool refuse = false;
    bool tagsFail = false;
};

// Records what the window asks of the other parts of the program.
class RecordingHooks final : public TStartHooks {
public:
    // link is shared with every FakeServiceLink the window creates, and calls binds to
    // link->calls, so link requests and hook calls land in one ordered log. calls must stay
    // declared after link for this binding to work.
    RecordingHooks()
        : link(std::make_shared<wc::test::FakeServiceLink::State>())
        , calls(link->calls)
    {
        // The encoder question of an online start is declined unseen.
        RunDialog = [](QDialog &) { return int(QDialog::Rejected); };
    }

    wc::IServiceLink *CreateServiceLink() override { return new wc::test::FakeServiceLink(link); }
    void LoadTopBanner(TFormStart &) override { calls << "banner"; }
    void RunLoginLoop(TFormStart &form) override
    {
        // Records whether the timer was running during the call, so tests can check that the login
        // loop runs with the timer off.
        calls << QStringLiteral("login(timer %1)").arg(form.Timer().isActive() ? "on" : "off");
    }
    void LoadWishList(TFormStart &) override { calls << "wishlist"; }
    bool CheckForUpdates(TFormStart &) override
    {
        calls << "updates";
        return true;
    }
    void ShowSettingsDialog(TFormStart &form) override
    {
        calls << QStringLiteral("settings(timer %1)").arg(form.Timer().isActive() ? "on" : "off");
    }
    void ShowDeviceDialog(TFormStart &) override { calls << "device"; }
    void InstallCutter(TFormStart &form) override
    {
        calls << QStringLiteral("cutter(timer %1)").arg(form.Timer().isActive() ? "on" : "off");
    }
    IRecordPlaylist *CreateRecordPlaylist() override { return playlist = new FakePlaylist; }

    std::shared_ptr<wc::test::FakeServiceLink::State> link;
    QStringList &calls;
    FakePlaylist *playlist = nullptr;
};

class FormStartTest : public wc::test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        hooks = new RecordingHooks;
        form = std::make_unique<TFormStart>(hooks);
        // Cleared after the form is built, so only what the test itself triggers is compared.
        hooks->calls.clear();
    }
    void TearDown() override
    {
        // The form goes first, while the settings and folders it writes to on destruction still
        // exist.
        form.reset();
        AppTest::TearDown();
    }
    // Lets posted requests (login, filing) run.
    static void runPosted() { QCoreApplication::processEvents(); }
    wc::Catcher &catcher() const { return form->Catcher(); }
    // The recording session reports a finished song.
    void songRecorded(const QString &file) const { emit catcher().Session().songRecorded(file); }

    RecordingHooks *hooks = nullptr;
    std::unique_ptr<TFormStart> form;
};

} // namespace

TEST_F(FormStartTest, TimerCycleDecisions)
{
    // Each case sets the catcher's four flags, the auto-search setting and whether the link
    // reports an empty wish list, then gives the calls one tick must make and whether the activity
    // strip runs.
    const struct Case {
        bool online, loggedIn, pending, playing, autoSearch, wishEmpty;
        QStringList calls;
        bool searching;
    } cases[] = {
        {true, true, false, false, true, false, {"refresh", "radiolist"}, true},
        {true, true, false, false, false, false, {"refresh"}, false}, // automatic search off
        {true, true, false, false, true, true, {"refresh"}, false},   // empty wish list
        // The wish list's refresh shows the search animation while there are wishes.
        {true, true, true, false, true, false, {"refresh"}, true},             // a request is running
        {true, true, false, true, true, false, {"refresh"}, true},             // a station plays
        {true, false, false, false, true, false, {"login(timer off)"}, false}, // asked to sign in again
        {false, false, false, false, true, false, {}, false},                  // offline: nothing
        {false, true, false, false, true, false, {"refresh"}, true},
    };
    for (const Case &c : cases) {
        // Stopping the animation first means each case's strip state comes only from its own tick.
        form->StopAnimation();
        catcher().Online = c.online;
        catcher().LoggedIn = c.loggedIn;
        catcher().RequestPending = c.pending;
        catcher().RadioPlaying = c.playing;
        settings().SetAutoSearch(c.autoSearch);
        hooks->link->wishListEmpty = c.wishEmpty;
        hooks->calls.clear();
        // For example, the first case (online, signed in, nothing pending, no radio, auto search
        // on, wishes present) gives a wish list refresh, then a radio list request, and the search
        // animation runs.
        form->TimerTimer();
        // The login of a signed-out case is posted, so it appears in the log only after the events
        // run.
        runPosted();
        EXPECT_EQ(hooks->calls, c.calls) << "online " << c.online << " loggedIn " << c.loggedIn << " pending "
                                         << c.pending << " playing " << c.playing << " autoSearch " << c.autoSearch;
        EXPECT_EQ(form->ActivityStrip()->Running(), c.searching);
    }
}

TEST_F(FormStartTest, MidnightTickShowsTheNewDayButKeepsTheRecordPlaylistOfTheStart)
{
    const QString playlistBefore = form->RecordPlaylistPath();
    // Now replaces the clock; a tick ten seconds after midnight is the 00:00 tick, which updates
    // both the time and the date panels.
    form->Now = [] { return QDateTime(QDate(2031, 1, 2), QTime(0, 0, 10)); };
    form->TimerTimer();
    EXPECT_EQ(form->TimePanel()->text(), "00:00");
    EXPECT_EQ(form->DatePanel()->text(), "02.01.2031");
    // The record playlist stays the one picked at the start, so a session running past midnight
    // keeps filing into the same list.
    EXPECT_EQ(form->RecordPlaylistPath(), playlistBefore);

    form->Now = [] { return QDateTime(QDate(2031, 1, 3), QTime(0, 1)); };
    form->TimerTimer();
    // A 00:01 tick on the following day leaves the date panel as it was.
    EXPECT_EQ(form->DatePanel()->text(), "02.01.2031") << "only the 00:00 tick changes the date";
}

TEST_F(FormStartTest, RecordPlaylistOfTheDay)
{
    // With a fixed clock the name is "Aufnahmen", the month abbreviation, the day in brackets and
    // the year; the file gets .M3U in the playlist folder.
    form->Now = [] { return QDateTime(QDate(2003, 3, 12), QTime(12, 0)); };
    hooks->playlist->log.clear();
    // No file exists yet, so the playlist is cleared and saved empty, and the file exists from the
    // start on.
    form->PrepareRecordPlaylist();
    EXPECT_EQ(form->RecordPlaylistName(), "Aufnahmen Mar (12) 2003");
    EXPECT_EQ(form->RecordPlaylistPath(), settings().PlaylistDir() + "Aufnahmen Mar (12) 2003.M3U");
    EXPECT_EQ(hooks->playlist->log, QStringList({"clear", "save:Aufnahmen Mar (12) 2003.M3U"}))
        << "a missing playlist file is written empty";
}

TEST_F(FormStartTest, FilingKeepsLongSongsAndDeletesShortOnes)
{
    // The limit is strictly greater: exactly MinDuration seconds is deleted and one second more is
    // kept, while 1 s is deleted and 600 s kept.
    const int minimum = settings().MinDuration();
    const struct {
        int duration;
        bool kept;
    } cases[] = {{minimum, false}, {minimum + 1, true}, {1, false}, {600, true}};
    for (const auto &c : cases) {
        const QString song = file(QStringLiteral("song-%1.mp3").arg(c.duration));
        // An empty file is enough, because the fake playlist supplies the duration and only the
        // file's existence is checked.
        QFile(song).open(QIODevice::WriteOnly);
        hooks->playlist->duration = c.duration;
        hooks->playlist->log.clear();
        songRecorded(song);
        // Before events run, the song is only remembered in RecordedFile; the filing waits in the
        // event queue and clears it.
        EXPECT_EQ(catcher().RecordedFile, song);
        runPosted();
        EXPECT_TRUE(catcher().RecordedFile.isEmpty());
        EXPECT_EQ(QFile::exists(song), c.kept) << c.duration;
        // A kept song is added, tagged with the encoder text and the playlist saved. A short one
        // is added and then deleted, without saving the playlist.
        const QStringList expected = c.kept ? QStringList {"load", "add", "tags:recorded by Wavecatchery.FM",
                                         "save:" + QFileInfo(form->RecordPlaylistPath()).fileName()}
                                            : QStringList {"load", "add", "delete"};
        EXPECT_EQ(hooks->playlist->log, expected) << c.duration;
    }
}

TEST_F(FormStartTest, FilingTellsWhenTheTagsCannotBeWritten)
{
    const QString song = file("untaggable.mp3");
    QFile(song).open(QIODevice::WriteOnly);
    hooks->playlist->duration = settings().MinDuration() + 10;
    hooks->playlist->tagsFail = true;
    hooks->playlist->log.clear();
    QList<int> outcomes;
    // songFiled reports the outcome as an int along with the file and a number; only the outcome
    // is collected.
    QObject::connect(
        &catcher(), &wc::Catcher::songFiled, [&](int outcome, const QString &, int) { outcomes << outcome; });
    songRecorded(song);
    runPosted();
    EXPECT_EQ(outcomes, QList<int> {int(wc::RecordingFiler::Outcome::TagsFailed)});
    EXPECT_TRUE(QFile::exists(song)) << "the song is kept";
    EXPECT_TRUE(hooks->playlist->log.last().startsWith("save:")) << "and listed";
    // The status line shows the tag failure message with the song's path filled in.
    EXPECT_EQ(form->StatusText()->text(), settings().FormatText("MSG_TagsNotWritten", song));
}

TEST_F(FormStartTest, FilingWithoutFileOrOfARefusedDuplicateChangesNothing)
{
    hooks->playlist->log.clear();
    // Without a RecordedFile the filing leaves the playlist untouched.
    catcher().FileRecording();
    EXPECT_TRUE(hooks->playlist->log.isEmpty());

    const QString song = file("dup.mp3");
    QFile(song).open(QIODevice::WriteOnly);
    // refuse makes AddFile fail. A duration of 1 would otherwise mean deletion, yet the file stays
    // and no delete is logged.
    hooks->playlist->refuse = true;
    hooks->playlist->duration = 1;
    catcher().RecordedFile = song;
    catcher().FileRecording();
    EXPECT_TRUE(QFile::exists(song));
    EXPECT_EQ(hooks->playlist->log, QStringList({"load", "add"}));
}

TEST_F(FormStartTest, RecorderEventsDriveRadioFlagAndAnimation)
{
    catcher().LoggedIn = true;
    catcher().RefreshWishList(); // the page holds wishes
    // The session's recordingStarted sets RadioPlaying and switches the strip to the radio
    // pictures.
    emit catcher().Session().recordingStarted("x.mp3");
    EXPECT_TRUE(catcher().RadioPlaying);
    EXPECT_EQ(form->ActivityStrip()->CurrentPictures(), wc::TActivityStrip::RadioPictures);
    form->ShowSearchAnimation();
    EXPECT_EQ(form->ActivityStrip()->CurrentPictures(), wc::TActivityStrip::RadioPictures)
        << "the search animation never replaces the radio animation";
    catcher().RadioIdle();
    EXPECT_FALSE(catcher().RadioPlaying);
    EXPECT_EQ(form->ActivityStrip()->CurrentPictures(), wc::TActivityStrip::SearchPictures);
    EXPECT_TRUE(form->Timer().isActive()) << "RadioIdle switches the timer on again";
}

TEST_F(FormStartTest, SettingsDialogRunsWithTheTimerOffAndNotWhileRadioPlays)
{
    form->Timer().start();
    // The hook records the timer as off during the dialog, and the timer is running again once the
    // click returns.
    form->findChild<QPushButton *>("ButtonSettings")->click();
    EXPECT_EQ(hooks->calls, QStringList({"settings(timer off)"}));
    EXPECT_TRUE(form->Timer().isActive());

    hooks->calls.clear();
    // While a recording runs, the settings are refused: the hook is not called, and an info box
    // shows MSG_RadioIsActive instead.
    emit catcher().Session().recordingStarted("x.mp3");
    form->findChild<QPushButton *>("ButtonInfoSettings")->click();
    EXPECT_TRUE(hooks->calls.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), "info:" + settings().Text("MSG_RadioIsActive"));
}

TEST_F(FormStartTest, CloseAsksAndNoKeepsTheWindowAndTimer)
{
    form->show();
    form->Timer().start();
    // answer is the fixture's reply to message boxes. No keeps the window open and the timer
    // running, and Yes lets it close.
    answer = QMessageBox::No;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Timer().isActive());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), "confirm:" + settings().Text("MSG_FSBeenden"));

    answer = QMessageBox::Yes;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormStartTest, DestroyingTheWindowClearsFirstStart)
{
    // A new settings file starts with FirstStart set; destroying the window clears it and writes
    // FirstStart=0 to the INI.
    ASSERT_TRUE(settings().FirstStart());
    form.reset();
    EXPECT_FALSE(settings().FirstStart());
    EXPECT_TRUE(wc::test::TempDir::read(settings().IniFile()).contains("FirstStart=0"));
}

TEST_F(FormStartTest, HintsShowTheirFirstLineOnlyBeforeLineFeedCarriageReturn)
{
    // Only the LF CR order cuts the hint to its first line; CR LF leaves the text whole.
    form->ApplicationHint("first\n\rsecond");
    EXPECT_EQ(form->StatusText()->text(), "first");
    form->ApplicationHint("first\r\nsecond");
    EXPECT_EQ(form->StatusText()->text(), "first\r\nsecond");
}

TEST_F(FormStartTest, FolderNotificationsChangeNothingVisible)
{
    const QString status = form->StatusText()->text();
    const int tabs = form->Tabs()->count();
    // Changing the music folder sends a folder notification; the status text and the tab count
    // must stay as they were.
    settings().SetMusicDir(file("NewMusic"));
    EXPECT_EQ(form->StatusText()->text(), status);
    EXPECT_EQ(form->Tabs()->count(), tabs);
}

TEST_F(FormStartTest, LayoutTextsAndCaption)
{
    EXPECT_EQ(form->windowTitle(), "Wavecatchery.FM [" + settings().Version() + "]");
    EXPECT_EQ(form->Tabs()->count(), 2);
    EXPECT_EQ(form->UserPanel()->text(), settings().FormatText("TXT_User", wc::UserLoginName(), wc::MachineName()));
    EXPECT_EQ(form->findChild<QPushButton *>("ButtonInfoSearch")->text(), "Suche");
    EXPECT_EQ(form->AutoRecordButton()->toolTip(), "Aufnahme beginnt direkt nach Radiostart");
    EXPECT_TRUE(form->AutoSearchButton()->isChecked());
    EXPECT_TRUE(form->AutoRecordButton()->isChecked());

    form->show();
    // When the window is just wider than the left column the button offers the detail view, and at
    // 1000 px it offers the compact one. Toggling shrinks the window to about the left column.
    form->resize(TFormStart::LeftColumnWidth + 5, 700);
    EXPECT_EQ(form->CompactButton()->text(), "Detailansicht");
    form->resize(1000, 700);
    EXPECT_EQ(form->CompactButton()->text(), "Kompaktansicht");
    form->ToggleCompact();
    EXPECT_LE(form->width(), TFormStart::LeftColumnWidth + 10)
        << "compact view: the left column (or the minimum width)";
    EXPECT_EQ(form->CompactButton()->text(), "Detailansicht");
}

// The playlist manager's view exports through the export hub, opened with
// the main window's clock off.
TEST_F(FormStartTest, ThePlaylistViewExportsThroughTheHubWithTheTimerOff)
{
    wc::TStringPlayList &view = *form->findChild<wc::TFormPlaylist *>()->PlayListCtrl();
    ASSERT_TRUE(view.ExportCommand);
    EXPECT_TRUE(view.Action("ActionBtnExportAll")->isVisible());
    form->Timer().start();
    bool opened = false, timerOn = true;
    // The export hub runs modally, so a polling timer, served by the hub's own event loop, records
    // the clock's state and closes the hub.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *hub = qobject_cast<wc::TFormDialogExportMP3 *>(QApplication::activeModalWidget());
        if (!hub || !hub->isVisible())
            return;
        poll.stop();
        opened = true;
        timerOn = form->Timer().isActive();
        hub->reject();
    });
    poll.start(5);
    // Returns only after the poll has rejected the hub; the clock must then be running again.
    view.ExportCommand(view, false); // the action waits for songs in the list
    EXPECT_TRUE(opened);
    EXPECT_FALSE(timerOn);
    EXPECT_TRUE(form->Timer().isActive());
}

// A missing cutter is got through the main window's hooks (the download
// finder), with the clock off.
TEST_F(FormStartTest, ThePlaylistViewGetsAMissingCutterThroughTheHooks)
{
    wc::TStringPlayList &view = *form->findChild<wc::TFormPlaylist *>()->PlayListCtrl();
    ASSERT_TRUE(view.InstallCutterCommand);
    form->Timer().start();
    hooks->calls.clear();
    // The cutter request reaches the hooks' InstallCutter with the timer off, and the timer is on
    // again afterwards.
    view.InstallCutterCommand(view);
    EXPECT_EQ(hooks->calls, QStringList {"cutter(timer off)"});
    EXPECT_TRUE(form->Timer().isActive());
}

// The view's loudness commands are offered; mp3gain (found in PATH, here a
// stand-in) runs with the main window's clock off.
TEST_F(FormStartTest, ThePlaylistViewEvensOutLoudnessWithTheTimerOff)
{
    wc::TStringPlayList &view = *form->findChild<wc::TFormPlaylist *>()->PlayListCtrl();
    ASSERT_TRUE(view.NormaliseCommand);
    for (const char *name : {"ActionNormalise", "ActionResetNormalize", "ActionAnalyseGain", "ActionReplayGainTrack",
             "ActionReplayGainAlbum"})
        EXPECT_TRUE(view.Action(name)->isVisible()) << name;

    const QString tool = file("tools/mp3gain");
    // The script marks its run by creating "ran" beside itself, and its 0.2 s sleep keeps the wait
    // window up long enough for the poll to see it.
    writeFile(tool, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\nsleep 0.2\n");
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The tools folder goes in front of PATH so that this mp3gain is found before any other; PATH
    // is restored right after the command.
    qputenv("PATH", QFile::encodeName(file("tools")) + ':' + path);
    const QString song = wc::test::WriteMp3(file("music/Band - Song.MP3"), 10);
    // A one-line playlist with a 10-second MP3 gives the view a song to analyse.
    writeFile(file("gain.m3u"), song.toUtf8() + "\r\n");
    view.LoadList(file("gain.m3u"));
    form->Timer().start();
    bool timerOn = false, waitShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!wc::MessageWnd().TopWindow())
            return;
        waitShown = true;
        // Once any poll sees the timer running while the wait window is up, timerOn stays true.
        timerOn = timerOn || form->Timer().isActive();
    });
    poll.start(5);
    // Returns after the tool has ended, since "ran" and the running timer are checked right after.
    view.NormaliseCommand(view, wc::TStringPlayList::GainAnalyse);
    qputenv("PATH", path);
    EXPECT_TRUE(QFile::exists(file("tools/ran")));
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(timerOn);
    EXPECT_TRUE(form->Timer().isActive());
}

TEST_F(FormStartTest, ToggleButtonsChangeTheSettings)
{
    form->AutoRecordButton()->click();
    EXPECT_FALSE(settings().AutoRecord());
    // The click turns AutoRecord off and writes AutoRecord=0; turning AutoSearch off leaves no
    // AutoSearch key in the file at all.
    EXPECT_TRUE(wc::test::TempDir::read(settings().IniFile()).contains("AutoRecord=0"));
    form->AutoSearchButton()->click();
    EXPECT_FALSE(settings().AutoSearch());
    EXPECT_FALSE(wc::test::TempDir::read(settings().IniFile()).contains("AutoSearch"));
}

TEST_F(FormStartTest, StartupOfflineStopsAfterTheProbe)
{
    // The scrambled service address is written, yet with the link offline the window must not read
    // it.
    QFile srv(settings().ProgramDir() + "Wavecatchery.srv");
    srv.open(QIODevice::WriteOnly);
    srv.write(wc::Scramble("http://service.test", "Lumo-Bridge").toLatin1());
    srv.close();
    hooks->link->online = false;
    form->Startup();
    runPosted();
    // Offline, the start loads the banner, the device and the wish list around the link's check,
    // and stops before the update check and the login.
    EXPECT_EQ(hooks->calls, QStringList({"banner", "device", "check", "wishlist"}));
    EXPECT_FALSE(catcher().Online);
    EXPECT_TRUE(settings().ServiceUrl().isEmpty()) << "the service address is read only when online";
    EXPECT_TRUE(form->Timer().isActive());
    EXPECT_EQ(form->StatusText()->text(), settings().Text("TXT_Offline"));
}

TEST_F(FormStartTest, StartupOnlineReadsAddressesChecksUpdatesAndLogsIn)
{
    // Both address files are written scrambled, each with a trailing newline.
    for (const auto &[name, url] : {std::pair {"Update.Srv", "http://update.test"},
             std::pair {"Wavecatchery.srv", "http://service.test/client"}}) {
        QFile f(settings().ProgramDir() + name);
        f.open(QIODevice::WriteOnly);
        f.write(wc::Scramble(url, "Lumo-Bridge").toLatin1() + "\n");
    }
    hooks->link->online = true;
    form->Startup();
    runPosted();
    // Online, the check is followed by a second banner load, the update check, the wish list and
    // the login, which runs with the timer off.
    EXPECT_EQ(
        hooks->calls, QStringList({"banner", "device", "check", "banner", "updates", "wishlist", "login(timer off)"}))
        << "the service's banner replaces the offline one once the probe finds the service";
    EXPECT_EQ(settings().UpdateServerUrl(), "http://update.test");
    EXPECT_EQ(settings().ServiceUrl(), "http://service.test/client");
    // The probe asks the same address as the top banner.
    EXPECT_EQ(settings().ProbeUrl(), settings().TopBannerUrl());
    EXPECT_TRUE(form->Timer().isActive());
}

TEST(SingleInstanceProgram, SecondStartEndsAtOnceWithExitCodeZero)
{
    // The window program lies beside the command-line program named by WC_CLI.
    const QString program = QFileInfo(qEnvironmentVariable("WC_CLI")).path() + "/wavecatchery";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    wc::test::TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WAVECATCHERY_PROGRAM_DIR", dir.path());
    // One instance per user: a window program another test (or another run
    // of the tests) has started would take this one's start. Its own
    // temporary folder gives it its own instance lock.
    env.insert("TMPDIR", dir.path());
    env.insert("WC_PLAIN_BROWSER", "1");
    // The offscreen platform lets the window program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first instance is up once it has written the day's record playlist.
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 20 s; a day's M3U file in the program folder shows that the first instance
    // is up.
    while (QDir(dir.path()).entryList({"*.M3U"}).isEmpty() && waited.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_FALSE(QDir(dir.path()).entryList({"*.M3U"}).isEmpty()) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    second.start(program, {});
    // The second start must end within 10 s, and in fact within 8 s, with a normal exit and code
    // 0, while the first keeps running.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance keeps running";
    first.kill();
    first.waitForFinished();
}

// The window program as a desktop runs it: what an earlier run left
// half-written is filed at the start, and a logout's SIGTERM ends it as
// `wavecatchery-cli catch` ends, without a question and with exit code 0.
TEST(WindowProgram, FilesLeftoversAtTheStartAndEndsOnSigterm)
{
    const QString program = QFileInfo(qEnvironmentVariable("WC_CLI")).path() + "/wavecatchery";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    wc::test::TempDir dir;
    // MinDuration=10 puts the 30-second leftover above the minimum, so it is kept rather than
    // deleted.
    dir.write("Wavecatchery.Ini", "[GLOBAL]\nFirstStart=0\nAutoUpdate=0\n[RECORDER]\nMinDuration=10\n");
    // A hidden ".recording" file left half-written; at the start it is filed under its partial
    // name.
    const QString leftover = wc::test::WriteMp3(dir.file(".Abba - Waterloo.MP3.recording"), 30);
    const QString partial = dir.file("Abba - Waterloo (partial).MP3");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WAVECATCHERY_PROGRAM_DIR", dir.path());
    // One instance per user: a window program another test (or another run
    // of the tests) has started would take this one's start. Its own
    // temporary folder gives it its own instance lock.
    env.insert("TMPDIR", dir.path());
    env.insert("WC_PLAIN_BROWSER", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess window;
    window.setProcessEnvironment(env);
    window.start(program, {});
    ASSERT_TRUE(window.waitForStarted());
    // The file gets its name first, then the playlist is saved.
    const auto listed = [&dir] {
        const QStringList lists = QDir(dir.path()).entryList({"*.M3U"});
        return lists.size() == 1
            && wc::test::TempDir::read(dir.file(lists.first())).contains("Abba - Waterloo (partial).MP3");
    };
    QElapsedTimer waited;
    waited.start();
    // The wait needs both the partial file and exactly one M3U that names it, up to 20 s.
    while (!(QFile::exists(partial) && listed()) && waited.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(partial)) << window.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(listed()) << "the day's playlist names the filed recording";

    ::kill(pid_t(window.processId()), SIGTERM);
    // SIGTERM must end the program within 20 s with a normal exit and code 0.
    ASSERT_TRUE(window.waitForFinished(20000)) << "ended without a question";
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
}

class FormStartFilingTest : public wc::test::AppTest { };

TEST_F(FormStartFilingTest, RecordedSongsAreTaggedIntoTheDaysPlaylistOrDeleted)
{
    // Built without test hooks, so filing writes real tags and the real day's playlist.
    TFormStart form; // the real record playlist
    const int minimum = settings().MinDuration();
    // The fractional lengths test whole seconds: MinDuration+1.4 s counts as MinDuration+1 and is
    // kept, while MinDuration+0.6 s counts as MinDuration and is deleted.
    const QString kept = wc::test::WriteMp3(settings().MusicDir() + "Abba - Waterloo.MP3", minimum + 1.4);
    const QString shortSong = wc::test::WriteMp3(settings().MusicDir() + "Abba - Intro.MP3", minimum + 0.6);

    emit form.Catcher().Session().songRecorded(kept);
    // Each filing is posted, so events are processed after each signal.
    QCoreApplication::processEvents();
    emit form.Catcher().Session().songRecorded(shortSong);
    QCoreApplication::processEvents();

    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(shortSong)) << "exactly MinDuration whole seconds is too short";
    const QByteArray playlist = wc::test::TempDir::read(form.RecordPlaylistPath());
    // Only the kept song is listed, one path per line ending in CR LF.
    EXPECT_EQ(playlist, kept.toUtf8() + "\r\n");
    wc::TMPEGaudio analyser;
    analyser.LoadFromFile(kept);
    EXPECT_EQ(analyser.ID3v2().Encoder(), "recorded by Wavecatchery.FM");
    EXPECT_EQ(analyser.ID3v2().Title(), "Waterloo");
    // Title and artist come from the file name; the artist is stored in its normal form, ABBA.
    EXPECT_EQ(analyser.ID3v2().Artist(), "ABBA");
}
