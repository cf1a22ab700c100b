// TMP3Gain against a stand-in for mp3gain that the test writes: output cut
// into odd pieces, a run that hangs until cancelled, a tool that dies half
// way, a file it cannot read. Whatever happens, each song is either as it
// was or wholly changed with its gain code, and the list agrees with it.

#include "gain/MP3Gain.h"
#include "gain/SongWorkCopy.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "library/TagEdit.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using wc::GainMode;
using wc::GainResult;
using wc::TMP3Gain;
using wc::TPlayList;
using wc::test::TempDir;

namespace {

// The stand-in answers -v, then runs `body` with $f the song it was given.
QString WriteTool(const TempDir &dir, const QByteArray &body)
{
    const QString path = dir.write("tool/mp3gain",
        "#!/bin/bash\n"
        "if [ \"$1\" = \"-v\" ]; then echo 'mp3gain version 0.0 (stand-in)' >&2; exit 0; fi\n"
        "f=\"${@: -1}\"\n"
        "damage() { printf 'XXXX' | dd of=\"$f\" bs=1 seek=300 conv=notrunc status=none; }\n"
            + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

const QByteArray kHeader
    = "printf 'File\\tMP3 gain\\tdB gain\\tMax Amplitude\\tMax global_gain\\tMin global_gain\\n'\n";

struct Library {
    TempDir dir;
    TPlayList list;
    QStringList songs;
    QList<QByteArray> before;

    explicit Library(int count)
    {
        list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
        for (int i = 1; i <= count; ++i) {
            // A folder name with ".MP3" in it, as the table must not be
            // confused by.
            songs.append(wc::test::WriteMp3(dir.file(QStringLiteral("Best.MP3 of/Artist - Song %1.MP3").arg(i)), 30));
            before.append(TempDir::read(songs.last()));
            list.AddFile(songs.last());
        }
    }

    // No song changed, no work copy left behind, every code as it was.
    void ExpectUntouched(int i, const std::string &how)
    {
        EXPECT_EQ(TempDir::read(songs[i]), before[i]) << how;
        list.SelectEntry(i);
        EXPECT_EQ(list.Gain(), 256) << how;
        EXPECT_EQ(list.UserValue(), -1) << how;
    }

    void ExpectNoWorkCopies()
    {
        const QStringList names = QDir(QFileInfo(songs.first()).path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            EXPECT_FALSE(wc::SongWorkCopy::IsWorkCopyName(name)) << name.toStdString();
    }

    // The entries' codes are what the files now hold.
    void ExpectListMatchesFiles()
    {
        TPlayList fresh;
        fresh.AllowDuplicatePaths = fresh.AllowDuplicateTitles = true;
        for (const QString &song : songs)
            fresh.AddFile(song);
        for (int i = 0; i < songs.size(); ++i) {
            list.SelectEntry(i);
            fresh.SelectEntry(i);
            EXPECT_EQ(list.Gain(), fresh.Gain()) << songs[i].toStdString();
        }
    }
};

} // namespace

TEST(FakeMp3Gain, OutputCutIntoPiecesIsReadWhole)
{
    Library lib(2);
    // Every line leaves the tool in two writes with a pause between, so the
    // reader sees each cut; stderr rewrites its counter with CR.
    TMP3Gain gain(WriteTool(lib.dir,
        kHeader
            + "printf ' 50%% of 1 bytes anal' >&2; sleep 0.2; printf 'yzed\\r' >&2\n"
              "printf '%s\\t3\\t4.5' \"$f\"; sleep 0.2; printf '\\t1000.0\\t210\\t123\\n'\n"
              "damage\n"
              "printf 'Applying mp3 gain chan'; sleep 0.2; printf 'ge of 3 to %s...\\n' \"$f\"\n"));
    ASSERT_TRUE(gain.Available());
    EXPECT_EQ(gain.Version(), "mp3gain version 0.0 (stand-in)");
    int gauge = 0;
    wc::GainProgress progress;
    progress.OnGauge = [&gauge](int position, int) { gauge = std::max(gauge, position); };
    const std::vector<GainResult> results = gain.Process(lib.list, GainMode::Apply, progress);
    ASSERT_EQ(results.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(results[i].ok) << results[i].error.toStdString();
        EXPECT_TRUE(results[i].changed);
        EXPECT_EQ(results[i].change, 3);
        EXPECT_EQ(results[i].gainCode, -3);
        EXPECT_NEAR(results[i].peak, 1000.0 / 32768.0, 1e-9);
        EXPECT_NE(wc::test::TempDir::read(lib.songs[i]).indexOf("XXXX"), -1)
            << "the changed copy took the song's place";
    }
    EXPECT_EQ(gain.ChangedRows(), (QList<int> {0, 1}));
    EXPECT_EQ(gauge, 100);
    lib.ExpectNoWorkCopies();
    lib.ExpectListMatchesFiles();
}

TEST(FakeMp3Gain, FailuresLeaveTheSongAsItWasAndTheRestGoOn)
{
    struct Case {
        const char *what;
        QByteArray body;
        const char *error;
    };
    const Case cases[] = {
        {"killed half way", "damage\nkill -9 $$\n", "stopped before it finished"},
        {"cannot read the file", "damage\necho \"Can't find any valid MP3 frames in file $f\" >&2\nexit 1\n",
            "Can't find any valid MP3 frames"},
        {"exits with an error and says nothing", "damage\nexit 3\n", "code 3"},
        {"says nothing of a change", kHeader + "damage\n", "no gain change"},
        {"a change the code cannot hold",
            kHeader + "damage\nprintf 'Applying mp3 gain change of 300 to %s...\\n' \"$f\"\n", "cannot be recorded"},
    };
    for (const Case &c : cases) {
        Library lib(2);
        TMP3Gain gain(WriteTool(lib.dir, c.body));
        const std::vector<GainResult> results = gain.Process(lib.list, GainMode::Apply);
        ASSERT_EQ(results.size(), 2u) << c.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(results[i].ok) << c.what;
            EXPECT_TRUE(results[i].error.contains(c.error)) << c.what << ": " << results[i].error.toStdString();
            lib.ExpectUntouched(i, c.what);
        }
        EXPECT_FALSE(gain.WasCancelled());
        lib.ExpectNoWorkCopies();
    }
}

TEST(FakeMp3Gain, CancelStopsTheToolAndLeavesTheSong)
{
    Library lib(2);
    TMP3Gain gain(WriteTool(lib.dir, "damage\nprintf ' 50%% of 1 bytes written\\r' >&2\nsleep 30\n"));
    bool halfWay = false;
    wc::GainProgress progress;
    progress.OnGauge = [&halfWay](int position, int) { halfWay = halfWay || position == 50; };
    progress.Cancelled = [&halfWay] { return halfWay; };
    QElapsedTimer timer;
    timer.start();
    const std::vector<GainResult> results = gain.Process(lib.list, GainMode::Apply, progress);
    EXPECT_LT(timer.elapsed(), 10000) << "the tool was stopped, not waited for";
    ASSERT_EQ(results.size(), 1u) << "no song after the cancel";
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].error, "cancelled");
    EXPECT_TRUE(gain.WasCancelled());
    lib.ExpectUntouched(0, "cancelled");
    lib.ExpectUntouched(1, "not reached");
    lib.ExpectNoWorkCopies();
}

TEST(FakeMp3Gain, UndoRunsOnlyForRecordedChangesAndRecordsTheUndo)
{
    Library lib(3);
    // Song 1 recorded -4, song 2 recorded 0, song 3 never normalised.
    for (const auto &[index, code] : {std::pair {0, -4}, std::pair {1, 0}}) {
        lib.list.SelectEntry(index)->SetCommentText(wc::CommentPrefix(5, 0, code));
        ASSERT_TRUE(wc::TagEdit::WriteEntryTags(lib.list));
        lib.before[index] = TempDir::read(lib.songs[index]);
    }
    TMP3Gain gain(WriteTool(lib.dir,
        "echo \"$@\" >> \"$(dirname \"$0\")/calls\"\ndamage\n"
        "printf 'Applying gain change of %s to %s...\\n' \"$2\" \"$f\"\n"));
    const std::vector<GainResult> results = gain.Process(lib.list, GainMode::Undo);
    ASSERT_EQ(results.size(), 3u);
    const QList<QByteArray> calls = TempDir::read(lib.dir.file("tool/calls")).trimmed().split('\n');
    ASSERT_EQ(calls.size(), 1) << "the tool runs for the song with a change to undo only";
    EXPECT_TRUE(calls[0].startsWith("-g -4 "));
    EXPECT_EQ(results[0].gainCode, -4 + 511);
    EXPECT_EQ(results[1].gainCode, 511);
    EXPECT_TRUE(results[1].changed && !results[1].ran);
    EXPECT_TRUE(results[2].ok && !results[2].changed && !results[2].ran);
    lib.list.SelectEntry(0);
    EXPECT_EQ(lib.list.Rating(), 5) << "the rating survives";
    EXPECT_EQ(gain.ChangedRows(), (QList<int> {0, 1}));
    lib.ExpectUntouched(2, "nothing to undo");
    lib.ExpectListMatchesFiles();
}

TEST(FakeMp3Gain, AMissingToolFailsEverySongAndChangesNothing)
{
    Library lib(1);
    TMP3Gain gain(lib.dir.file("no-such-mp3gain"));
    EXPECT_FALSE(gain.Available());
    EXPECT_TRUE(gain.LastError().startsWith("Error creating process : ")) << gain.LastError().toStdString();
    const std::vector<GainResult> results = gain.Process(lib.list, GainMode::Apply);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    lib.ExpectUntouched(0, "no tool");
}

// A program killed while a tool changed a song left its hidden copy; the
// next change of that song clears it away, but not a copy just written
// (another run under way) nor the copies of other songs.
TEST(SongWorkCopy, ACopyAKilledRunLeftGoesWithTheNextChangeOfItsSong)
{
    TempDir dir;
    const QString song = dir.write("Artist - Song.MP3", "song");
    const QString stale = dir.write(".Artist - Song.gain-abc123.MP3", "old copy");
    const QString fresh = dir.write(".Artist - Song.gain-def456.MP3", "copy under way");
    const QString other = dir.write(".Artist - Song 2.gain-aaaaaa.MP3", "another song's copy");
    for (const QString &path : {stale, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)
            && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    wc::SongWorkCopy copy(song);
    QString error;
    ASSERT_TRUE(copy.Make(error)) << error.toStdString();
    copy.Discard();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(TempDir::read(song), "song");
}
