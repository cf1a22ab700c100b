// The playlist view's edit-tags step without its windows: the values the tag
// editor starts from, what one song and several songs take over, the songs
// whose files refuse the new tags, and a long edit that is cancelled.
#include "library/TagEdit.h"

#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "library/SongCompleteness.h"
#include "metadata/MPEGaudio.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;
using wc::test::WriteMp3;

namespace {

// The tag fields as stored in the file's ID3v2 tag, so results are checked on disk apart from the
// playlist entry.
struct OnDisk {
    QString artist, title, album, year, genre, comment;
};

// Reads the tags straight from the file with the MPEG analyser rather than from the playlist's
// values.
OnDisk ReadTags(const QString &path)
{
    TMPEGaudio analyser;
    analyser.LoadFromFile(path);
    const TID3v2 &v2 = analyser.ID3v2();
    return {v2.Artist(), v2.Title(), v2.Album(), v2.Year(), v2.Genre(), v2.Comment()};
}

// Songs "Band - <title>.mp3" with the tags given, in a list.
class TagEditTest : public ::testing::Test {
protected:
    // The arguments come in the order title, album, year, genre, comment, while WriteTags takes
    // artist, title, comment, album, year, genre and path; the artist is always "BAND".
    QString addSong(const QString &title, const QString &album = QString(), const QString &year = QString(),
        const QString &genre = QString(), const QString &comment = QString())
    {
        const QString path = WriteMp3(dir.file("Band - " + title + ".mp3"), 60);
        // The comment carries rating, situation and gain: "305+256" is read back as rating 3 and
        // situation 5, as the Collect checks below show.
        EXPECT_TRUE(WriteTags("BAND", title, comment, album, year, genre, path, QString()));
        EXPECT_GE(list.AddFile(path), 0);
        return path;
    }

    TempDir dir;
    TPlayList list;
};

} // namespace

TEST_F(TagEditTest, SeveralSongsShowOnlyWhatTheyShare)
{
    // Entries 0 and 1 share album, genre and rating but not the year; entries 0 and 2 share only
    // the year; all three share situation 5.
    addSong("One", "Album", "1999", "Rock", "305+256");
    addSong("Two", "Album", "2001", "Rock", "305+256");
    addSong("Three", "Other", "1999", "Pop", "205+256");

    // With several set to false, the one song's values come through whole, including the file name
    // without its folder and the generated file's bit rate.
    const TagEditValues single = TagEdit::Collect(list, 1, {1}, false);
    EXPECT_EQ(single.Title, "Two");
    EXPECT_EQ(single.Year, "2001");
    EXPECT_EQ(single.Rating, 3);
    EXPECT_EQ(single.Situation, 5);
    EXPECT_EQ(single.FileName, "Band - Two.mp3");
    EXPECT_EQ(single.BitRate, 128);

    const struct {
        QList<int> lines;
        QString year, album, genre;
        int rating;
    } cases[] = {
        {{0, 1}, "", "Album", "Rock", 3},
        {{0, 2}, "1999", "", "", -1},
        {{0, 1, 2}, "", "", "", -1},
    };
    for (const auto &c : cases) {
        const TagEditValues shared = TagEdit::Collect(list, c.lines.first(), c.lines, true);
        EXPECT_EQ(shared.Title, "One") << "the title of the first selected song";
        EXPECT_EQ(shared.Artist, "BAND");
        EXPECT_EQ(shared.Year, c.year) << c.lines.size();
        EXPECT_EQ(shared.Album, c.album) << c.lines.size();
        EXPECT_EQ(shared.Genre, c.genre) << c.lines.size();
        EXPECT_EQ(shared.Rating, c.rating) << c.lines.size();
        EXPECT_EQ(shared.Situation, 5);
    }
    // Collect reads entries other than the selected one, but it must put the list's selection back
    // afterwards.
    list.Select(2);
    TagEdit::Collect(list, 0, {0, 1}, true);
    EXPECT_EQ(list.CurrentIndex(), 2) << "the list's selection is left as it was";
}

TEST_F(TagEditTest, OneSongTakesEveryValueIntoEntryAndFile)
{
    const QString path = addSong("Old", "Old Album", "1980", "Pop");
    TagEditValues values = TagEdit::Collect(list, 0, {0}, false);
    values.Title = "New Title";
    values.Artist = "NEW ARTIST";
    values.Album = "-"; // only several songs read "-" as "no album"
    values.Year = "2024";
    values.Genre = "Jazz";
    values.Rating = 2;
    values.Situation = 14;

    // Apply writes the values to the entry and its file; written counts the files that took the
    // tags.
    const TagEdit::Result result = TagEdit::Apply(list, 0, {0}, false, values);
    EXPECT_EQ(result.written, 1);
    EXPECT_TRUE(result.failed.isEmpty());
    list.Select(0);
    EXPECT_EQ(list.Title(), "New Title");
    EXPECT_EQ(list.Album(), "-");
    EXPECT_EQ(list.Rating(), 2);
    EXPECT_EQ(list.Situation(), 14);
    const OnDisk disk = ReadTags(path);
    EXPECT_EQ(disk.title, "New Title");
    EXPECT_EQ(disk.artist, "NEW ARTIST");
    EXPECT_EQ(disk.year, "2024");
    EXPECT_EQ(disk.genre, "Jazz");
    // Rating 2 and situation 14 become "214", and "+256" means no gain was set.
    EXPECT_EQ(disk.comment, "214+256") << "rating, situation and no gain";

    values.Genre.clear(); // none chosen: the genre stays
    // Only the rating changes, so the comment becomes "514+256" and situation 14 is kept.
    values.Rating = 5;
    TagEdit::Apply(list, 0, {0}, false, values);
    EXPECT_EQ(ReadTags(path).genre, "Jazz");
    EXPECT_EQ(ReadTags(path).comment, "514+256");
}

TEST_F(TagEditTest, ARatingChosenForASongWithoutCommentIsWritten)
{
    const QString path = addSong("Bare");
    // A song tagged without a comment has no rating or situation stored.
    ASSERT_EQ(list.Comment(), "");
    TagEditValues values = TagEdit::Collect(list, 0, {0}, false);
    values.Rating = 4;
    TagEdit::Apply(list, 0, {0}, false, values);
    list.Select(0);
    EXPECT_EQ(list.Rating(), 4);
    // The rating is written even with no old comment to update: situation 00 and no gain give
    // "400+256".
    EXPECT_EQ(ReadTags(path).comment, "400+256");
}

TEST_F(TagEditTest, SeveralSongsTakeOnlyWhatWasGiven)
{
    const QString one = addSong("One", "Album", "1999", "Rock", "305+256");
    const QString two = addSong("Two", "Album", "2001", "Pop", "107+256");
    const QString three = addSong("Three", "Keep", "1970", "Pop", "100+256");

    TagEditValues values = TagEdit::Collect(list, 0, {0, 1}, true);
    ASSERT_TRUE(values.Year.isEmpty());
    values.Artist = "OTHER BAND";
    values.Album = "-";
    // -1 means no rating was chosen, so each song keeps its own; both songs take situation 9.
    values.Rating = -1;
    values.Situation = 9;
    const TagEdit::Result result = TagEdit::Apply(list, 0, {0, 1}, true, values);
    EXPECT_EQ(result.written, 2);

    const OnDisk first = ReadTags(one), second = ReadTags(two), untouched = ReadTags(three);
    EXPECT_EQ(first.artist, "OTHER BAND");
    EXPECT_EQ(second.artist, "OTHER BAND");
    EXPECT_EQ(first.title, "One") << "several songs keep their titles";
    EXPECT_EQ(second.title, "Two");
    EXPECT_EQ(first.year, "1999") << "an empty year keeps each song's own";
    EXPECT_EQ(second.year, "2001");
    EXPECT_EQ(first.album, "");
    EXPECT_EQ(second.album, "") << "\"-\" empties the album of all of them";
    EXPECT_EQ(first.genre, "Rock");
    EXPECT_EQ(second.genre, "Pop");
    // "305+256" keeps rating 3 and takes situation 9 as "309+256"; likewise "107+256" becomes
    // "109+256".
    EXPECT_EQ(first.comment, "309+256") << "each keeps its rating, all take the situation";
    EXPECT_EQ(second.comment, "109+256");
    // Entry 2 is not among the lines, so none of its fields change.
    EXPECT_EQ(untouched.artist, "BAND");
    EXPECT_EQ(untouched.album, "Keep");
    EXPECT_EQ(list.CurrentIndex(), 0);
}

TEST_F(TagEditTest, ASongWhoseFileRefusesTheTagsKeepsItsOldValues)
{
    const QString one = addSong("One", "Album", "1999");
    const QString two = addSong("Two", "Album", "1999");
    const QString three = addSong("Three", "Album", "1999");
    // The song's place taken by a folder: nothing can be written there.
    ASSERT_TRUE(QFile::remove(two));
    // A folder at the song's path makes writing fail while the entry stays in the list.
    ASSERT_TRUE(QDir().mkdir(two));

    TagEditValues values = TagEdit::Collect(list, 0, {0, 1, 2}, true);
    values.Artist = "NEW";
    values.Year = "2020";
    // A rating of 6 is taken and written to the other two songs.
    values.Rating = 6;
    const TagEdit::Result result = TagEdit::Apply(list, 0, {0, 1, 2}, true, values);
    EXPECT_EQ(result.written, 2);
    // A refused song is named by the entry's old artist and title, joined with " - ".
    EXPECT_EQ(result.failed, QStringList({"BAND - Two"}));
    EXPECT_EQ(ReadTags(one).year, "2020");
    EXPECT_EQ(ReadTags(three).artist, "NEW");
    list.Select(1);
    EXPECT_EQ(list.Artist(), "BAND");
    EXPECT_EQ(list.Year(), "1999");
    // The refused entry keeps all its old values, including no rating and an empty comment, so
    // entry and file still agree.
    EXPECT_EQ(list.Rating(), 0);
    EXPECT_EQ(list.Comment(), "");
    list.Select(2);
    EXPECT_EQ(list.Artist(), "NEW");

    values = TagEdit::Collect(list, 1, {1}, false);
    values.Title = "Renamed";
    // With one song as well, a refused file leaves written at 0 and the entry's title unchanged.
    const TagEdit::Result alone = TagEdit::Apply(list, 1, {1}, false, values);
    EXPECT_EQ(alone.written, 0);
    EXPECT_EQ(alone.failed.size(), 1);
    list.Select(1);
    EXPECT_EQ(list.Title(), "Two");
}

TEST_F(TagEditTest, ACancelledEditOf500SongsLeavesEachWhollyOldOrWhollyNew)
{
    // Cancelling at song 321 of 500 shows that every song before the cancel is fully rewritten and
    // every song after it is untouched.
    constexpr int songs = 500, cancelAt = 321;
    QStringList paths;
    QList<int> all;
    for (int i = 0; i < songs; ++i) {
        const QString path
            = WriteMp3(dir.file(QStringLiteral("Band - Song %1.mp3").arg(i, 3, 10, QLatin1Char('0'))), 30);
        ASSERT_TRUE(WriteTags("BAND", QStringLiteral("Song %1").arg(i), "100+256", "Old", "1990", "Pop", path, ""));
        ASSERT_GE(list.AddFile(path), 0);
        paths << path;
        all << i;
    }
    TagEditValues values = TagEdit::Collect(list, 0, all, true);
    values.Artist = "NEW BAND";
    values.Album = "New";
    values.Year = "2025";
    values.Genre = "Jazz";
    values.Rating = 2;

    QList<int> positions;
    // The callback gets the position and the total before each song is written; returning false
    // stops the edit before that song, so at 321 songs 0 to 320 are written.
    const TagEdit::Result result = TagEdit::Apply(list, 0, all, true, values, [&positions](int position, int maximum) {
        EXPECT_EQ(maximum, 500);
        positions << position;
        return position < cancelAt;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.written, cancelAt);
    // Positions 0 through 321 make 322 calls, and only the last returns false.
    ASSERT_EQ(positions.size(), cancelAt + 1);
    EXPECT_EQ(positions.first(), 0);
    EXPECT_EQ(positions.last(), cancelAt);

    for (int i = 0; i < songs; ++i) {
        const OnDisk disk = ReadTags(paths[i]);
        const bool renewed = i < cancelAt;
        // The situation 00 in "100+256" is kept and the rating becomes 2, so renewed songs read
        // "200+256"; songs from 321 on keep every old field.
        const OnDisk expected = renewed
            ? OnDisk {"NEW BAND", QStringLiteral("Song %1").arg(i), "New", "2025", "Jazz", "200+256"}
            : OnDisk {"BAND", QStringLiteral("Song %1").arg(i), "Old", "1990", "Pop", "100+256"};
        ASSERT_EQ(disk.artist, expected.artist) << i;
        ASSERT_EQ(disk.album, expected.album) << i;
        ASSERT_EQ(disk.year, expected.year) << i;
        ASSERT_EQ(disk.genre, expected.genre) << i;
        ASSERT_EQ(disk.comment, expected.comment) << i;
        list.Select(i);
        ASSERT_EQ(list.Artist(), expected.artist) << "entry " << i << " matches its file";
        // Each entry must match its file: rating 2 when renewed and 1 otherwise.
        ASSERT_EQ(list.Rating(), renewed ? 2 : 1) << i;
    }
}

TEST_F(TagEditTest, APartialRecordingKeepsItsMarkWhenRatedAndWritten)
{
    // The partial reason after the rating digits and gain survives a write; the German mark is
    // written as "partial:" only when it would not fit in the comment.
    const struct {
        const char *comment;
        const char *expected;
    } cases[] = {
        {"partial: tuned in late", "300+256partial: tuned in late"},
        {"partial: dropped", "300+256partial: dropped"},
        // The German word would push the reason past the comment's length.
        {"unvollständig: tuned in late", "300+256partial: tuned in late"},
        {"unvollständig: dropped", "300+256unvollständig: dropped"},
    };
    for (const auto &c : cases) {
        TPlayList songs;
        const QString path = WriteMp3(dir.file(QStringLiteral("Band - Part (partial).mp3")), 60);
        ASSERT_TRUE(WriteTags("BAND", "Part", QString::fromUtf8(c.comment), "", "", "", path, ""));
        songs.AddFile(path);
        songs.SetRating(3);
        // A gain of 256 clears the gain set just before, as GainSet shows, so "+256" is written.
        songs.SetGain(-4);
        songs.SetGain(256);
        EXPECT_EQ(songs.Rating(), 3) << c.comment;
        EXPECT_FALSE(songs.GainSet()) << c.comment;
        // PartialReasonOf compares the reasons whichever language marks them.
        EXPECT_EQ(PartialReasonOf(songs.Comment()), PartialReasonOf(QString::fromUtf8(c.comment))) << c.comment;
        ASSERT_TRUE(TagEdit::WriteEntryTags(songs));
        // WriteEntryTags puts "300+256" ahead of the mark, for example "300+256partial: dropped".
        EXPECT_EQ(ReadTags(path).comment, QString::fromUtf8(c.expected));

        TPlayList reloaded;
        reloaded.AddFile(path);
        // Reading the written comment back gives rating 3 and the same reason.
        EXPECT_EQ(reloaded.Rating(), 3) << c.comment;
        EXPECT_EQ(PartialReasonOf(reloaded.Comment()), PartialReasonOf(QString::fromUtf8(c.comment))) << c.comment;
        QFile::remove(path);
    }
}
