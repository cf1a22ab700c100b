// The playlist view's loudness commands: mp3gain (a stand-in the test
// writes) under the wait window with the song's name and count, a cancel
// that leaves every song as it was, the changed lines selected with their
// gain marks redrawn; ReplayGain figures measured off the interface thread
// and written into the tags.
#include "gui/gain/GainCommand.h"
#include "gui/base/AppFixture.h"
#include "gui/base/QSMsg.h"
#include "gui/library/FormPlaylist.h"
#include "gui/library/StringPlayList.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "library/TagEdit.h"
#include "metadata/ID3v2.h"
#include "support/Signals.h"
#include "support/Wait.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;

namespace {

// The stand-in answers -v, then runs `body` with $f the song it was given
// and notes each call in tool/calls.
const QByteArray kToolHead = "#!/bin/bash\n"
                             "if [ \"$1\" = \"-v\" ]; then echo 'mp3gain version 0.0 (stand-in)' >&2; exit 0; fi\n"
                             "f=\"${@: -1}\"\n"
                             "echo \"$@\" >> \"$(dirname \"$0\")/calls\"\n"
                             "damage() { printf 'XXXX' | dd of=\"$f\" bs=1 seek=300 conv=notrunc status=none; }\n";

// Evens out every song by 2 steps, after a while analysing; a song
// whose name holds "Broken" cannot be read.
const QByteArray kApplyBody
    = "case \"$f\" in *Broken*) echo \"Can't find any valid MP3 frames in file $f\" >&2; exit 1;; esac\n"
      "printf ' 50%% of 1 bytes analyzed\\r' >&2\nsleep 0.3\nprintf ' 50%% of 1 bytes written\\r' >&2\n"
      "printf 'File\\tMP3 gain\\tdB gain\\tMax Amplitude\\tMax global_gain\\tMin global_gain\\n'\n"
      "printf '%s\\t2\\t3.0\\t1000.0\\t210\\t123\\n' \"$f\"\n"
      "damage\nprintf 'Applying mp3 gain change of 2 to %s...\\n' \"$f\"\n";

// Runs the playlist view's loudness commands end to end. Each test loads songs into a fresh
// TStringPlayList, writes a bash script under tool/ that answers like mp3gain on the command line,
// hooks NormaliseCommand to GainFromView with that script, and triggers a menu action. The script
// appends its arguments to tool/calls, so calls() shows which songs were run and with what
// options. While the command's modal loop runs, a timer from run() lets noteWaitWindow sample the
// wait window and whether the view is enabled. Afterwards the tests compare the files with the
// bytes saved in `before`, the gains read back from the playlist, and the marks the view draws on
// its lines.
class GainCommandTest : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        view = std::make_unique<TStringPlayList>();
        // This gives the view the playlist window's menu set, so the gain actions exist on it.
        view->SetMenuSet(TFormPlaylist::ViewMenuSet);
    }
    void TearDown() override
    {
        view.reset();
        test::AppTest::TearDown();
    }

    // Head and body form a single script, and the owner's execute bit is added so that the command
    // can start it as a program.
    QString writeTool(const QByteArray &body)
    {
        const QString path = file("tool/mp3gain");
        writeFile(path, kToolHead + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    // Gives one entry per run of the script, in order, and an empty list when the script never
    // ran. Trimming drops the final newline, so no empty entry is added.
    QStringList calls() const
    {
        const QByteArray text = TempDir::read(file("tool/calls")).trimmed();
        return text.isEmpty() ? QStringList() : QString::fromUtf8(text).split('\n');
    }

    // Songs "Band - <name>.MP3" in a list the view shows; music: songs LAME
    // made of a tone (for measuring), else frames of silence.
    void loadSongs(const QStringList &names, bool music = false)
    {
        QByteArray lines;
        for (const QString &name : names) {
            const QString path = file("music/Band - " + name + ".MP3");
            // Tone files are needed where ReplayGain measures the audio; frames of silence are
            // enough where the script does the work.
            if (music)
                writeFile(path, test::EncodeMp3(test::Sine(440, 30.0, 44100, 2, 0.3), 44100, 2, 128));
            else
                test::WriteMp3(path, 20);
            songs << path;
            before << TempDir::read(path);
            lines += path.toUtf8() + "\r\n";
        }
        writeFile(file("list.m3u"), lines);
        view->LoadList(file("list.m3u"));
        ASSERT_EQ(view->Playlist()->Count(), names.size());
    }

    // Runs a command from the view's menu as the member does: the list has
    // the focus, the action is offered and enabled. `during` is called every
    // 10 ms while the command runs.
    void run(const char *action, const QString &tool, const std::function<void()> &during = {})
    {
        // The tool path is captured by value, because the view keeps this hook after run()
        // returns.
        view->NormaliseCommand = [tool](TStringPlayList &songs, int mode) { GainFromView(songs, mode, tool); };
        // The menu set is applied again now that NormaliseCommand is set, so the view rebuilds its
        // actions with the hook in place.
        view->SetMenuSet(view->MenuSet());
        view->show();
        view->activateWindow();
        view->ListBox()->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QAction *command = view->Action(action);
        ASSERT_TRUE(command->isVisible()) << action;
        ASSERT_TRUE(command->isEnabled()) << action;
        // The timer lives on this stack frame: it keeps firing inside the command's event loop
        // during trigger() and stops when run() returns.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (during)
                during();
        });
        poll.start();
        command->trigger();
    }

    // What the wait window showed while it was up.
    void noteWaitWindow()
    {
        QDialog *wait = MessageWnd().TopWindow();
        // Ticks before the wait window appears, or after it has been hidden, are ignored.
        if (!wait || !wait->isVisible())
            return;
        shown.insert(MessageWnd().GetText());
        // Once a single tick has found the view disabled, this stays true.
        ownerDisabled = ownerDisabled || !view->isEnabled();
    }

    // Selects the line in the playlist and returns its stored gain, or -1 when there is no such
    // line. Note that this moves the playlist's current entry.
    int gainOf(int line) { return view->Playlist()->SelectEntry(line) ? view->Playlist()->Gain() : -1; }
    QString lineText(int line) const
    {
        return view->ListBox()->model()->data(view->ListBox()->model()->index(line, 0)).toString();
    }
    // The gain mark the view shows after the line's number: '+' for a
    // recorded change.
    QString markOf(int line) const
    {
        // Captures the "+" or "-" that follows the leading number and one space; an empty result
        // means that spot holds neither.
        return QRegularExpression(QStringLiteral("^\\s*\\d+ ([+-])")).match(lineText(line)).captured(1);
    }
    QString songCount(int number, int count) const
    {
        return Settings().FormatText(QStringLiteral("TXT_SongCount"), number, count);
    }

    std::unique_ptr<TStringPlayList> view;
    QStringList songs;
    // The original bytes of each song, indexed like `songs`.
    QList<QByteArray> before;
    // A set, so the same text seen on many ticks is counted once.
    QSet<QString> shown;
    bool ownerDisabled = false;
};

} // namespace

TEST_F(GainCommandTest, EvensOutTheListUnderTheWaitWindowAndSelectsTheChangedLines)
{
    loadSongs({"One", "Broken", "Three"});
    // A single selected line does not narrow the command: all three songs run, unlike the case of
    // several selected lines below. The middle song's name contains "Broken", so the script fails
    // on it.
    view->SelectLines({1});
    run("ActionNormalise", writeTool(kApplyBody), [this] { noteWaitWindow(); });

    EXPECT_EQ(calls().size(), 3) << "one run per song; a song it cannot read does not stop the rest";
    // The wait text names the song and adds the counter from TXT_SongCount (number and total); the
    // texts for both the first and the last song must have been seen.
    const QString first = Settings().FormatText(QStringLiteral("TXT_NormalizeInfo"), QStringLiteral("One"))
        + QStringLiteral("\n") + songCount(1, 3);
    EXPECT_TRUE(shown.contains(first)) << QStringList(shown.values()).join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(Settings().FormatText(QStringLiteral("TXT_NormalizeInfo"), QStringLiteral("Three"))
        + QStringLiteral("\n") + songCount(3, 3)));
    EXPECT_TRUE(ownerDisabled) << "the member can use only the wait window meanwhile";
    EXPECT_EQ(MessageWnd().TopWindow(), nullptr);
    EXPECT_TRUE(view->isEnabled());

    EXPECT_EQ(view->SelectedLines(), (QList<int> {0, 2}));
    EXPECT_EQ(view->CurrentLine(), 0);
    for (int line : {0, 2}) {
        // The script reports a change of 2, which is stored as a gain of -2 on both changed lines.
        EXPECT_EQ(gainOf(line), -2) << line;
        EXPECT_NE(TempDir::read(songs[line]), before[line]) << "the song changed";
        EXPECT_EQ(markOf(line), "+") << lineText(line).toStdString() << ": the mark of a recorded gain";
    }
    // The failed song keeps 256, the gain every untouched song has in these tests, and keeps its
    // bytes.
    EXPECT_EQ(gainOf(1), 256);
    EXPECT_EQ(TempDir::read(songs[1]), before[1]);
    EXPECT_EQ(markOf(1), "-") << lineText(1).toStdString();
    // The failure is reported once, after the run, as a warning with the song's name and the
    // tool's own message.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("warning:")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("Broken: Can't find any valid MP3 frames")) << boxes[0].toStdString();

    // The files hold what the view shows.
    TPlayList fresh;
    // A fresh list read from disk gives the same gains, so they were written to the files and not
    // only kept in the view.
    fresh.LoadFromFile(file("list.m3u"));
    for (int line = 0; line < 3; ++line) {
        fresh.SelectEntry(line);
        EXPECT_EQ(fresh.Gain(), gainOf(line)) << line;
    }
}

TEST_F(GainCommandTest, CancelStopsTheToolAndLeavesEverySongAsItWas)
{
    loadSongs({"One", "Two", "Three"});
    // This script damages the file it is given, reports progress, then sleeps 30 s, so the test
    // can only end soon through a cancel that stops it.
    const QString tool = writeTool("damage\nprintf ' 50%% of 1 bytes written\\r' >&2\nsleep 30\n");
    QElapsedTimer timer;
    timer.start();
    bool clicked = false;
    run("ActionNormalise", tool, [&] {
        noteWaitWindow();
        QDialog *wait = MessageWnd().TopWindow();
        // Cancel is clicked once, and only after the first run has logged its call, so the script
        // is certainly running by then.
        if (clicked || !wait || !QFileInfo::exists(file("tool/calls")))
            return;
        clicked = true;
        wait->findChild<QPushButton *>("ButtonCancel")->click(); // asked, and confirmed by the test's answer
    });
    EXPECT_TRUE(clicked);
    // Less than 10 s against a 30 s sleep shows the process was stopped rather than waited out.
    EXPECT_LT(timer.elapsed(), 10000) << "the tool was stopped, not waited for";
    EXPECT_EQ(calls().size(), 1) << "no song after the cancel";
    for (int line = 0; line < 3; ++line) {
        // The script damaged its file before sleeping, yet every song still has its original bytes
        // and gain.
        EXPECT_EQ(TempDir::read(songs[line]), before[line]) << line;
        EXPECT_EQ(gainOf(line), 256) << line;
    }
    EXPECT_EQ(view->SelectedLines(), QList<int>());
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    // The only box is the cancel question, answered by the fixture; no warning follows it.
    EXPECT_TRUE(boxes[0].startsWith("confirmcancel:")) << "a cancel is no failure to report";
    EXPECT_EQ(MessageWnd().TopWindow(), nullptr);
}

TEST_F(GainCommandTest, SeveralSelectedLinesAreTheSongsWorkedOn)
{
    loadSongs({"One", "Two", "Three", "Four"});
    // With two lines selected, only those two songs run, in line order.
    view->SelectLines({1, 3});
    run("ActionNormalise", writeTool(kApplyBody));
    const QStringList ran = calls();
    ASSERT_EQ(ran.size(), 2);
    EXPECT_TRUE(ran[0].contains("Band - Two.")) << "on its work copy" << ran[0].toStdString();
    EXPECT_TRUE(ran[1].contains("Band - Four.")) << ran[1].toStdString();
    // The selection afterwards is the two lines that were worked on, the same two as before.
    EXPECT_EQ(view->SelectedLines(), (QList<int> {1, 3}));
    EXPECT_EQ(gainOf(0), 256);
    EXPECT_EQ(gainOf(1), -2);
}

TEST_F(GainCommandTest, ResetTakesBackOnlyRecordedChanges)
{
    loadSongs({"One", "Two", "Three"});
    TPlayList &list = *view->Playlist();
    list.SelectEntry(1)->SetCommentText(CommentPrefix(4, 12, -3));
    ASSERT_TRUE(TagEdit::WriteEntryTags(list));
    const QString tool
        = writeTool("sleep 0.3\ndamage\nprintf 'Applying gain change of %s to %s...\\n' \"$2\" \"$f\"\n");
    run("ActionResetNormalize", tool, [this] { noteWaitWindow(); });
    ASSERT_EQ(calls().size(), 1) << "only the song with a recorded change";
    // The recorded value is handed to the tool as "-g -3"; no other song is run.
    EXPECT_TRUE(calls()[0].startsWith("-g -3 "));
    EXPECT_TRUE(shown.contains(Settings().FormatText(QStringLiteral("TXT_NormalizeReset"), QStringLiteral("Two"))
        + QStringLiteral("\n") + songCount(2, 3)));
    EXPECT_EQ(view->SelectedLines(), QList<int>({1}));
    // The stored gain expected afterwards is -3 + 511; the change record is gone, so the line
    // loses its "+" mark.
    EXPECT_EQ(gainOf(1), -3 + 511);
    list.SelectEntry(1);
    EXPECT_EQ(list.Rating(), 4) << "rating and situation survive";
    EXPECT_EQ(list.Situation(), 12);
    EXPECT_EQ(markOf(1), "-") << "no recorded change any more";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(GainCommandTest, AToolThatCannotRunIsReportedBeforeAnySongIsTouched)
{
    loadSongs({"One"});
    // The tool path does not exist, so the process cannot start. The error box comes before any
    // wait window and before any song is touched.
    run("ActionNormalise", file("nowhere/mp3gain"), [this] { noteWaitWindow(); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("error:Error creating process : ")) << boxes[0].toStdString();
    EXPECT_TRUE(shown.isEmpty()) << "no wait window";
    EXPECT_EQ(TempDir::read(songs[0]), before[0]);
}

TEST_F(GainCommandTest, MeasuringNamesEachSongsLoudnessAndChangesNothing)
{
    loadSongs({"One", "Two"});
    // The script only prints a table row per song and changes no file.
    const QString tool
        = writeTool("printf 'File\\tMP3 gain\\tdB gain\\tMax Amplitude\\tMax global_gain\\tMin global_gain\\n'\n"
                    "printf '%s\\t-2\\t-3.1\\t30000.0\\t210\\t123\\n' \"$f\"\n");
    run("ActionAnalyseGain", tool);
    EXPECT_EQ(calls().size(), 2);
    ASSERT_EQ(boxes.size(), 1);
    // Both songs go into a single info box, one TXT_GainAnalysed line each, joined by a newline.
    EXPECT_EQ(boxes[0],
        "info:"
            + Settings().FormatText(QStringLiteral("TXT_GainAnalysed"), QStringLiteral("One"), QStringLiteral("92.1"),
                QStringLiteral("-3.0"))
            + "\n"
            + Settings().FormatText(QStringLiteral("TXT_GainAnalysed"), QStringLiteral("Two"), QStringLiteral("92.1"),
                QStringLiteral("-3.0")));
    for (int line = 0; line < 2; ++line) {
        EXPECT_EQ(TempDir::read(songs[line]), before[line]);
        EXPECT_EQ(gainOf(line), 256);
    }
}

TEST_F(GainCommandTest, ReplayGainIsMeasuredOffTheInterfaceThreadAndWrittenIntoTheTags)
{
    const struct {
        const char *action;
        bool album;
    } cases[] = {{"ActionReplayGainTrack", false}, {"ActionReplayGainAlbum", true}};
    loadSongs({"One", "Two"}, true);
    for (const auto &c : cases) {
        shown.clear();
        int ticks = 0;
        // The tool path is empty because ReplayGain does not use the script here.
        run(c.action, QString(), [&] {
            ++ticks;
            noteWaitWindow();
        });
        // Ticks above zero show that the event loop kept running while the songs were measured.
        EXPECT_GT(ticks, 0) << c.action << ": the window stayed alive";
        EXPECT_TRUE(shown.contains(Settings().FormatText(QStringLiteral("TXT_ReplayGainInfo"), QStringLiteral("Two"))
            + QStringLiteral("\n") + songCount(2, 2)))
            << QStringList(shown.values()).join(" | ").toStdString();
        EXPECT_EQ(view->SelectedLines(), (QList<int> {0, 1})) << c.action;
        for (const QString &song : songs) {
            TID3v2 tag;
            ASSERT_TRUE(tag.LoadFromFile(song));
            // Track gain and peak are written in both cases; album gain only in the album case.
            EXPECT_TRUE(tag.UserText("REPLAYGAIN_TRACK_GAIN").endsWith(" dB")) << c.action;
            EXPECT_FALSE(tag.UserText("REPLAYGAIN_TRACK_PEAK").isEmpty()) << c.action;
            EXPECT_EQ(tag.UserText("REPLAYGAIN_ALBUM_GAIN").isEmpty(), !c.album) << c.action;
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    }
    // The playlist's gain stays at 256, so ReplayGain leaves the mp3gain field alone.
    EXPECT_EQ(gainOf(0), 256) << "the gain code is mp3gain's, not ReplayGain's";
}
