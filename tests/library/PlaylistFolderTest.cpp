// The playlist folder: names of lists, free names for new ones, appending
// songs to a list file, and the lock file.
#include "library/PlaylistFolder.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// Keeps the order Lists returned, so comparing against a QStringList checks both the names and
// their order.
QStringList namesOf(const QList<PlaylistFolder::List> &lists)
{
    QStringList names;
    for (const auto &list : lists)
        names << list.name;
    return names;
}

TEST(PlaylistFolder, ListsEveryPlaylistFileByItsNameInReadingOrder)
{
    test::TempDir dir;
    // Extensions differ in letter case from ".M3U"; ".Hidden.M3U" is a hidden file and "Song.mp3"
    // is not a list.
    for (const char *name : {"Rock.M3U", "rock 10.m3u", "Rock 9.M3U", "Abba.Best.m3u", ".Hidden.M3U", "Song.mp3"})
        dir.write(QString::fromLatin1(name), "");
    const QList<PlaylistFolder::List> lists = PlaylistFolder(dir.path(), ".M3U").Lists();
    // "Abba.Best.m3u" gives "Abba"; "Rock 9" sorts before "rock 10" because 9 < 10, although "1"
    // comes before "9" as a character.
    EXPECT_EQ(namesOf(lists), QStringList({"Abba", "Rock", "Rock 9", "rock 10"}))
        << "a name ends at its first dot, numbers sort by value, hidden files have no name";
    EXPECT_EQ(lists[0].file, dir.file("Abba.Best.m3u")) << "the file is the one on disk";
    // A folder that does not exist yields an empty list rather than a failure.
    EXPECT_TRUE(PlaylistFolder(dir.file("none"), ".M3U").Lists().isEmpty());
}

TEST(PlaylistFolder, ANewListTakesTheNextFreeNumber)
{
    test::TempDir dir;
    const PlaylistFolder folder(dir.path(), ".M3U");
    const struct {
        const char *wanted;
        const char *existing; // written before asking
        const char *expected;
    } cases[] = {
        {"rock", nullptr, "Rock"}, {"Rock", "Rock.M3U", "Rock 1"}, {"Rock", "Rock 1.M3U", "Rock 2"},
        {"Rock", "rock 2.m3u", "Rock 3"},                    // another letter case still takes the name
        {"a/b", nullptr, "A-B"},                             // never a folder
        {"  ", nullptr, ""}, {".hidden", nullptr, "Hidden"}, // never a hidden file
    };
    // Cases run in order against the same folder, so written files pile up: by the fourth case,
    // Rock, Rock 1 and rock 2 exist, giving Rock 3.
    for (const auto &c : cases) {
        if (c.existing)
            dir.write(QString::fromLatin1(c.existing), "");
        EXPECT_EQ(folder.FreeName(QString::fromLatin1(c.wanted)), QString::fromLatin1(c.expected)) << c.wanted;
    }
    EXPECT_EQ(folder.FileOf("Rock 3"), dir.file("Rock 3.M3U"));
}

TEST(PlaylistFolder, AppendingAddsOnlyTheSongsTheListLacks)
{
    test::TempDir dir;
    // An older list: Windows-1252 text, a line the program cannot read stays.
    const QString list = dir.write("Target.M3U", "/music/A.mp3\r\n/music/Caf\xE9.mp3\r\n#comment\r\n");
    int added = -1;
    // A is already listed, Café matches the Windows-1252 line, and the second B repeats one in the
    // same call, so only one song is added.
    ASSERT_TRUE(PlaylistFolder::AppendSongs(
        list, {"/music/A.mp3", "/music/B.mp3", QString::fromUtf8("/music/Café.mp3"), "/music/B.mp3"}, &added));
    EXPECT_EQ(added, 1);
    // The whole file comes back as UTF-8 with CRLF line ends and the unreadable line kept.
    EXPECT_EQ(test::TempDir::read(list),
        QByteArray("/music/A.mp3\r\n/music/Caf\xC3\xA9.mp3\r\n#comment\r\n/music/B.mp3\r\n"));

    ASSERT_TRUE(PlaylistFolder::AppendSongs(dir.file("New.M3U"), {"/music/A.mp3"}, &added));
    EXPECT_EQ(added, 1) << "a list file that is not there yet is made";
    // A list that cannot be made returns false and reports none added.
    EXPECT_FALSE(PlaylistFolder::AppendSongs(dir.file("no/such/folder/X.M3U"), {"/music/A.mp3"}, &added));
    EXPECT_EQ(added, 0);
}

TEST(PlaylistFolder, TheLockFileKeepsOneNamePerLine)
{
    test::TempDir dir;
    const QString file = dir.write("Lock.TXT", "Rock\r\nJazz\r\n");
    PlaylistLocks locks(file);
    EXPECT_TRUE(locks.Contains("Rock"));
    // Lock names are compared with their letter case.
    EXPECT_FALSE(locks.Contains("rock"));
    locks.Remove("Rock");
    locks.Add("Pop");
    locks.Add("Pop");
    ASSERT_TRUE(locks.Save());
    // Rock is gone and Pop, added twice, appears once after Jazz.
    EXPECT_EQ(PlaylistLocks(file).Names(), QStringList({"Jazz", "Pop"}));
    EXPECT_TRUE(PlaylistLocks(dir.file("missing.TXT")).Names().isEmpty()) << "no lock file protects nothing";
}

} // namespace
