// The songs a playlist gets from a folder, or from files and folders dropped
// on it: which names count, their order, subfolders, and cancelling.
#include "library/SongFolderReader.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

using wc::SongFolderReader;
using wc::test::TempDir;

namespace {

QStringList Relative(const TempDir &dir, const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out << QDir(dir.path()).relativeFilePath(path);
    return out;
}

} // namespace

// Only ".mp3" in any ASCII letter case counts, on a regular file (or a link
// to one); in a name order that does not depend on the file system's.
TEST(SongFolderReader, KeepsSongFilesOfTheFolderInNameOrder)
{
    TempDir dir;
    for (const char *name : {"zz.mp3", "B.MP3", "a.Mp3", "c.mP3", "notes.mp3.txt", "song.mp4", "song.mp", "mp3",
             "trailing.mp3 ", "cover.jpg", ".hidden.mp3", ".x.MP3.recording"})
        dir.write(name, "x");
    QDir().mkpath(dir.file("folder.mp3"));
    ASSERT_EQ(::symlink("a.Mp3", dir.file("linked.mp3").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("gone.mp3", dir.file("dangling.mp3").toLocal8Bit().constData()), 0);

    SongFolderReader reader;
    const QStringList songs = reader.ReadFolder(dir.path(), false);
    EXPECT_EQ(Relative(dir, songs), (QStringList {"B.MP3", "a.Mp3", "c.mP3", "linked.mp3", "zz.mp3"}));
    EXPECT_EQ(songs.first(), dir.path() + "/B.MP3") << "full paths";
    EXPECT_FALSE(reader.Cancelled());
    EXPECT_EQ(reader.ReadFolder(dir.path() + '/', false), songs) << "a closing separator changes nothing";
}

TEST(SongFolderReader, SubfoldersAreReadOnlyWhenAsked)
{
    TempDir dir;
    for (const char *name : {"b.mp3", "A/1.mp3", "A/B/2.mp3", "c/3.mp3"})
        dir.write(name, "x");
    SongFolderReader reader;
    EXPECT_EQ(Relative(dir, reader.ReadFolder(dir.path(), false)), QStringList {"b.mp3"});
    EXPECT_EQ(
        Relative(dir, reader.ReadFolder(dir.path(), true)), (QStringList {"A/1.mp3", "A/B/2.mp3", "b.mp3", "c/3.mp3"}));
}

TEST(SongFolderReader, NothingToReadGivesNoSongsAndNoCancel)
{
    TempDir dir;
    dir.write("empty/readme.txt", "x");
    const QString file = dir.write("song.mp3", "x");
    for (const QString &folder : {dir.file("missing"), dir.file("empty"), file, QString()}) {
        for (bool recursive : {false, true}) {
            SongFolderReader reader;
            EXPECT_TRUE(reader.ReadFolder(folder, recursive).isEmpty()) << folder.toStdString();
            EXPECT_FALSE(reader.Cancelled());
        }
    }
}

// The callback is asked once per entry: a cancel after the third gives no
// songs at all (the caller adds none), and the next reading starts afresh.
TEST(SongFolderReader, CancelIsAskedPerEntryAndGivesNothing)
{
    TempDir dir;
    for (int i = 0; i < 10; ++i)
        dir.write(QStringLiteral("A/%1.mp3").arg(i), "x");
    dir.write("b.mp3", "x");
    int asked = 0;
    SongFolderReader reader([&asked] { return ++asked > 3; });
    EXPECT_TRUE(reader.ReadFolder(dir.path(), true).isEmpty());
    EXPECT_TRUE(reader.Cancelled());
    EXPECT_EQ(asked, 4);

    for (bool recursive : {false, true}) {
        asked = -100;
        EXPECT_EQ(reader.ReadFolder(dir.path(), recursive).size(), recursive ? 11 : 1);
        EXPECT_FALSE(reader.Cancelled());
        EXPECT_EQ(asked, recursive ? -100 + 12 : -100 + 2) << "each entry of each folder read, once";
    }

    asked = 0;
    EXPECT_TRUE(reader.SongsOf({dir.file("b.mp3"), dir.file("A")}).isEmpty());
    EXPECT_TRUE(reader.Cancelled());
}

// Dropped items keep their order; a folder brings everything below it; a
// song reached twice is added where it came first; other files and missing
// paths are passed over.
TEST(SongFolderReader, DroppedFilesAndFoldersInTheOrderGiven)
{
    TempDir dir;
    for (const char *name : {"x/2.mp3", "x/1.mp3", "x/sub/3.MP3", "y.MP3", "z.mp3", "notes.txt", ".hidden.mp3"})
        dir.write(name, "x");
    SongFolderReader reader;
    const QStringList songs = reader.SongsOf({dir.file("z.mp3"), dir.file("notes.txt"), dir.file("x"),
        dir.file("missing.mp3"), dir.file("x/1.mp3"), dir.file("y.MP3"), dir.file(".hidden.mp3"), dir.file("z.mp3")});
    EXPECT_EQ(
        Relative(dir, songs), (QStringList {"z.mp3", "x/1.mp3", "x/2.mp3", "x/sub/3.MP3", "y.MP3", ".hidden.mp3"}));
    EXPECT_FALSE(reader.Cancelled());
    EXPECT_TRUE(reader.SongsOf({}).isEmpty());
}
