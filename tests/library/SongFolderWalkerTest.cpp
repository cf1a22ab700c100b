#include "library/SongFolderWalker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using wc::SongFolderWalker;
using wc::test::TempDir;

namespace {

struct Walk {
    QStringList songs; // relative to the folder walked
    QStringList failures;
    bool allRead = false;
};

Walk WalkFolder(const QString &folder)
{
    Walk walk;
    const QString prefix = folder + '/';
    SongFolderWalker walker(
        [&](const QByteArray &path) { walk.songs << QFile::decodeName(path).remove(0, prefix.size()); },
        [&](const QByteArray &path, const QString &reason) {
            walk.failures << QFile::decodeName(path) + ": " + reason;
        });
    walk.allRead = walker.Walk(QFile::encodeName(folder));
    return walk;
}

void Link(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

} // namespace

TEST(SongFolderWalker, FindsTheSongsOfAllFoldersBelowInNameOrder)
{
    TempDir dir;
    for (const char *name : {"b.mp3", "A/2.MP3", "A/1.Mp3", "A/B/deep.mp3", "A/cover.jpg", "A/notes.mp3.txt",
             "A/.hidden.mp3", "A/.trash/old.mp3", "C/empty/.keep", "Ärger/ößchen.mp3"})
        dir.write(name, "x");
    const Walk walk = WalkFolder(dir.path());
    EXPECT_TRUE(walk.allRead);
    EXPECT_TRUE(walk.failures.isEmpty()) << walk.failures.join('\n').toStdString();
    EXPECT_EQ(
        walk.songs, (QStringList {"A/1.Mp3", "A/2.MP3", "A/B/deep.mp3", "b.mp3", QStringLiteral("Ärger/ößchen.mp3")}));
}

// Links to songs and folders are followed, but a link back up the tree (or a
// second way to a folder) does not read a folder again, nor for ever.
TEST(SongFolderWalker, FollowsLinksButReadsNoFolderTwice)
{
    TempDir dir;
    dir.write("outside/linked.mp3", "x");
    dir.write("music/own.mp3", "x");
    Link(dir.file("outside/linked.mp3"), dir.file("music/link.mp3"));
    Link(dir.file("music"), dir.file("music/loop"));
    Link(dir.file("outside"), dir.file("music/elsewhere"));
    Link(dir.file("nowhere.mp3"), dir.file("music/dangling.mp3"));
    const Walk walk = WalkFolder(dir.file("music"));
    EXPECT_TRUE(walk.allRead);
    EXPECT_EQ(walk.songs, (QStringList {"elsewhere/linked.mp3", "link.mp3", "own.mp3"}));
}

// A folder gone between the listing of its parent and its own reading is
// told with the reason; the folders after it are still read.
TEST(SongFolderWalker, AFolderThatCannotBeReadIsToldAndTheWalkGoesOn)
{
    TempDir dir;
    for (const char *name : {"a/1.mp3", "b/2.mp3", "c/3.mp3"})
        dir.write(name, "x");
    QStringList songs;
    QStringList failures;
    SongFolderWalker walker(
        [&](const QByteArray &path) {
            songs << QFile::decodeName(path);
            QDir(dir.file("b")).removeRecursively();
        },
        [&](const QByteArray &path, const QString &reason) { failures << QFile::decodeName(path) + ": " + reason; });
    EXPECT_FALSE(walker.Walk(QFile::encodeName(dir.path())));
    EXPECT_EQ(songs, (QStringList {dir.file("a/1.mp3"), dir.file("c/3.mp3")}));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(dir.file("b") + ": ")) << failures.first().toStdString();
    EXPECT_GT(failures.first().size(), dir.file("b").size() + 2) << "with a reason";

    // Neither a missing folder nor a file is a folder to walk.
    for (const QString &path : {dir.file("missing"), dir.file("a/1.mp3")})
        EXPECT_FALSE(SongFolderWalker([](const QByteArray &) {},
            [](const QByteArray &, const QString &) {
            }).Walk(QFile::encodeName(path)))
            << path.toStdString();
}
