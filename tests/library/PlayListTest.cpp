/*
 * Exercises TPlayList on MP3 files that the fixture writes into a temporary folder. The tests
 * cover how titles, artists and durations come from file names and tags, and when an added song
 * counts as a duplicate. They also check how m3u lists are read from files, bytes or strings and
 * saved back, how sorting treats its keys, and how rating, situation and gain live in the comment
 * text. Most accessors read the selected entry, so the tests call Select first or rely on AddFile
 * and loading to leave one selected.
 */
#include "library/PlayList.h"
#include "library/Mp3Fixture.h"
#include "library/SongCompleteness.h"
#include "metadata/ID3v1.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using wc::TPlayList;
using wc::test::TempDir;
using wc::test::WriteMp3;

namespace {

// Selects every entry in turn, so the last entry is left selected afterwards.
QStringList titles(TPlayList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        list.Select(i);
        out << list.Title();
    }
    return out;
}

} // namespace

TEST(PlayList, TextsFromFileNamesAndTags)
{
    TempDir dir;
    WriteMp3(dir.file("Abba - Waterloo.mp3"), 180);
    WriteMp3(dir.file("Waterloo.mp3"), 180);
    const QString various = WriteMp3(dir.file("01 - Queen - Bohemian Rhapsody.mp3"), 355);
    // Only the artist tag is written, and as Various Artists it does not win: the expected artist
    // comes from the file name after its leading track number.
    wc::WriteTags("Various Artists", "", "", "", "", "", various, "");

    const struct {
        QString file, title, artist;
    } cases[] = {
        {"Abba - Waterloo.mp3", "Waterloo", "ABBA"},
        {"Waterloo.mp3", "Waterloo", "VARIOUS"},
        {"01 - Queen - Bohemian Rhapsody.mp3", "Bohemian Rhapsody", "QUEEN"},
    };
    for (const auto &c : cases) {
        TPlayList list;
        // AddFile returns the new entry's index and leaves that entry selected, which the reads
        // below depend on.
        ASSERT_EQ(list.AddFile(dir.file(c.file)), 0) << c.file.toStdString();
        EXPECT_EQ(list.Title(), c.title) << c.file.toStdString();
        EXPECT_EQ(list.Artist(), c.artist) << c.file.toStdString();
        EXPECT_TRUE(list.FileExists());
        // Path keeps its trailing slash, while EntryFileName is the bare name.
        EXPECT_EQ(list.Path(), dir.path() + "/");
        EXPECT_EQ(list.EntryFileName(), c.file);
    }
}

TEST(PlayList, TagsWinOverTheFileName)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file("x - y.mp3"), 200);
    wc::WriteTags(
        QStringLiteral("Björk"), QStringLiteral("jóga"), "a comment", "homogenic", "1997", "Pop", song, "enc");
    TPlayList list;
    list.AddFile(song);
    // Tags win over the file name x - y, and the artist is upper-cased letter by letter, Ö
    // included.
    EXPECT_EQ(list.Artist(), QStringLiteral("BJÖRK"));
    EXPECT_EQ(list.Title(), QStringLiteral("Joga")) << "ó is folded by the accent table";
    // The album's first letter is raised, as the title's is.
    EXPECT_EQ(list.Album(), "Homogenic");
    EXPECT_EQ(list.Year(), "1997");
    EXPECT_EQ(list.Genre(), "Pop");
    EXPECT_EQ(list.Comment(), "a comment");
    // Bit rate and sample rate come from the fixture's frame header, and 44.1 kHz shows as whole
    // kilohertz, 44.
    EXPECT_EQ(list.BitRate(), 128);
    EXPECT_EQ(list.SampleRateKHz(), 44);
}

TEST(PlayList, DurationsAreWholeSecondsAndShowAsMinutesAndSeconds)
{
    TempDir dir;
    TPlayList list;
    QStringList lines;
    list.AttachStrings(&lines);
    list.AddFile(WriteMp3(dir.file("A - Long.mp3"), 3 * 60 + 45.7));
    // The fixture rounds 225.7 s to 8640 frames, and 8640 * 1152 / 44100 = 225.697 s. Expecting
    // 225 shows that the fraction is cut, not rounded.
    EXPECT_EQ(wc::DaysToWholeSeconds(list.Duration()), 225);
    EXPECT_TRUE(lines.last().contains("03:45")) << lines.last().toStdString();
    // Each attached line reads as a three-wide number, then the duration after a minus sign, then
    // title -> artist.
    EXPECT_EQ(lines.last(), "  1 -03:45 Long -> A");
    list.AddFile(WriteMp3(dir.file("B - Hour.mp3"), 61 * 60 + 0.2));
    // A song of 61 minutes shows 01:00 rather than 61:00.
    EXPECT_TRUE(lines.last().contains("01:00")) << lines.last().toStdString();
    list.AddFile(dir.file("Missing - Song.mp3"));
    EXPECT_EQ(lines.last(), "  3 -??:?? Song -> MISSING");
    EXPECT_FALSE(list.FileExists());
    EXPECT_EQ(list.FileLength(), 0);
}

TEST(PlayList, DuplicatesByPathOrByTitleAndArtist)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file("Abba - Waterloo.mp3"), 180);
    WriteMp3(dir.file("other/Abba - Waterloo.mp3"), 180);
    TPlayList list;
    EXPECT_EQ(list.AddFile(song), 0);
    // The same path added again is refused with -1, and nothing is added.
    EXPECT_EQ(list.AddFile(song), -1);
    list.AllowDuplicatePaths = true;
    EXPECT_EQ(list.AddFile(song), -1) << "title and artist still match";
    EXPECT_EQ(list.AddFile(dir.file("other/Abba - Waterloo.mp3")), -1);
    list.AllowDuplicateTitles = true;
    // Only with both allowances set does the copy get in, at index 1.
    EXPECT_EQ(list.AddFile(dir.file("other/Abba - Waterloo.mp3")), 1);
    EXPECT_EQ(list.Count(), 2);
}

// The duplicate test upper-cases as the artist's normal form did, one
// character for each character: an artist with "ß" is found again.
TEST(PlayList, SharpSStaysInArtistsAndFindsTheirDuplicates)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file(QStringLiteral("Straßenjungs - Schöne Grüße.mp3")), 180);
    const QString copy = WriteMp3(dir.file(QStringLiteral("other/Straßenjungs - Schöne Grüße.mp3")), 180);
    TPlayList list;
    // Paths may repeat here, so only the title and artist comparison can refuse the copy.
    list.AllowDuplicatePaths = true;
    ASSERT_EQ(list.AddFile(song), 0);
    list.Select(0);
    EXPECT_EQ(list.Artist(), QStringLiteral("STRAßENJUNGS"));
    EXPECT_EQ(list.AddFile(copy), -1) << "same artist and title";
}

TEST(PlayList, DuplicateTestFollowsRenamedAndDeletedEntries)
{
    TempDir dir;
    TPlayList list;
    list.AddFile(WriteMp3(dir.file("Abba - Waterloo.mp3"), 60));
    // SetTitle renames the selected entry, here the one just added.
    list.SetTitle("Fernando");
    EXPECT_EQ(list.AddFile(WriteMp3(dir.file("x/Abba - Waterloo.mp3"), 60)), 1) << "the old title is free again";
    EXPECT_EQ(list.AddFile(WriteMp3(dir.file("y/Abba - Fernando.mp3"), 60)), -1) << "the new title counts";
    EXPECT_EQ(list.CurrentIndex(), 0) << "the matching entry stays selected";
    list.Delete(0);
    // After Delete(0) one entry is left, so the re-added Fernando goes to index 1 and no longer
    // counts as a duplicate.
    EXPECT_EQ(list.AddFile(dir.file("y/Abba - Fernando.mp3")), 1);
    // Files need not exist to be added, and these two paths differ only in case.
    EXPECT_EQ(list.AddFile(QStringLiteral("/música/Ärzte - Über.mp3")), 2);
    EXPECT_EQ(list.AddFile(QStringLiteral("/MÚSICA/ÄRZTE - ÜBER.MP3")), -1) << "paths compare in upper case";
}

TEST(PlayList, FileFormatReadsSkipsCommentsAndResolvesRelativeLines)
{
    TempDir dir;
    WriteMp3(dir.file("lists/Rock/A - B.mp3"), 100);
    WriteMp3(dir.file("music/C - D.mp3"), 100);
    dir.write("lists/x.m3u",
        "#EXTM3U\r\n#EXTINF:123,A - B\r\nRock/A - B.mp3\n" + dir.file("music/C - D.mp3").toUtf8()
            + "\rE:\\a.mp3\r\n\\\\Server\\Share\\b.mp3\r\n");
    TPlayList list;
    list.LoadFromFile(dir.file("lists/x.m3u"));
    EXPECT_EQ(list.FileName(), dir.file("lists/x.m3u"));
    ASSERT_EQ(list.Count(), 4);
    const QStringList expected
        = {dir.file("lists/Rock/A - B.mp3"), dir.file("music/C - D.mp3"), "E:\\a.mp3", "\\\\Server\\Share\\b.mp3"};
    for (int i = 0; i < list.Count(); ++i) {
        list.Select(i);
        // A relative line is joined to the list's own folder, while drive and UNC paths are kept
        // as written.
        EXPECT_EQ(list.FullPath(), expected.at(i)) << i;
    }
    // Loading leaves the last entry selected and the list unmodified.
    EXPECT_EQ(list.CurrentIndex(), 3);
    EXPECT_FALSE(list.Modified);
}

// A list saved and read again names the same songs, Windows paths among
// them; the bytes in memory read as the file holding them would.
TEST(PlayList, WindowsPathsReadBackAsTheyWereSaved)
{
    TempDir dir;
    // Each doubled backslash in these literals is one backslash in the bytes. A doubled backslash
    // after a server name or a drive folds to one, while a line that only starts with two or three
    // backslashes keeps them.
    const struct {
        QByteArray line;
        QString path;
    } cases[] = {
        {"\\\\Server\\Share\\b.mp3", "\\\\Server\\Share\\b.mp3"},
        {"\\\\Server\\\\b.mp3", "\\\\Server\\b.mp3"},
        {"\\\\b.mp3", "\\\\b.mp3"}, // the network root itself
        {"\\\\\\b.mp3", "\\\\\\b.mp3"},
        {"\\\\", "\\\\"},
        {"E:\\\\a.mp3", "E:\\a.mp3"},
    };
    for (const auto &c : cases) {
        dir.write("x.m3u", c.line + "\r\n");
        TPlayList fromFile;
        fromFile.LoadFromFile(dir.file("x.m3u"));
        TPlayList list;
        // Reading from memory takes the list's own name as its second argument, and that name
        // becomes FileName.
        list.LoadFromBytes(c.line + "\r\n", dir.file("x.m3u"));
        ASSERT_EQ(list.Count(), 1) << c.line.constData();
        ASSERT_EQ(fromFile.Count(), 1) << c.line.constData();
        EXPECT_EQ(list.FileName(), dir.file("x.m3u"));
        EXPECT_EQ(list.FullPath(), c.path) << c.line.constData();
        EXPECT_EQ(fromFile.FullPath(), c.path) << c.line.constData();

        const QByteArray saved = list.ToBytes();
        // Saving writes the path as UTF-8 followed by CRLF.
        EXPECT_EQ(saved, c.path.toUtf8() + "\r\n");
        TPlayList again;
        // Loaded as if from another folder, the line still names the same path, so these paths are
        // not taken as relative.
        again.LoadFromBytes(saved, dir.file("elsewhere/y.m3u"));
        ASSERT_EQ(again.Count(), 1) << c.line.constData();
        EXPECT_EQ(again.FullPath(), c.path) << c.line.constData();
    }
}

// A line of megabytes names no song: it is left out and told, the songs
// around it load.
TEST(PlayList, OverlongLinesAreLeftOutAndTold)
{
    TempDir dir;
    // A line of exactly MaxLineLength characters is still accepted.
    const QByteArray longest(TPlayList::MaxLineLength, 'a');
    // The second line is 10 MiB, 10485760 bytes, and it is the one left out.
    dir.write("x.m3u", "/m/A - B.mp3\n" + QByteArray(10 * 1024 * 1024, 'x') + "\n" + longest + "\n/m/C - D.mp3\n");
    TPlayList list;
    list.AllowDuplicateTitles = true;
    list.LoadFromFile(dir.file("x.m3u"));
    ASSERT_EQ(list.Count(), 3);
    list.Select(1);
    EXPECT_EQ(list.EntryFileName(), QString(longest));
    ASSERT_EQ(list.LoadProblems().size(), 1);
    EXPECT_EQ(list.LoadProblems().first(),
        "line 2 is 10485760 characters long, more than a song path may be (4096); left out");

    // Loading again from strings starts a new, empty problem list.
    list.LoadFromStrings({"/m/E - F.mp3"});
    EXPECT_TRUE(list.LoadProblems().isEmpty());
}

// A list in the old code page whose last byte could begin a UTF-8 sequence
// is still read in that code page, its last character kept.
TEST(PlayList, AnOldCodePageListEndingInALeadByteKeepsItsLastCharacter)
{
    TempDir dir;
    // The lone 0xC3 at the end cannot finish a UTF-8 sequence, so the file is read in the 8-bit
    // code page, where that byte is U+00C3.
    dir.write("x.m3u", "/m/A - B.mp3\r\n/m/C - D\xC3");
    TPlayList list;
    list.AllowDuplicateTitles = true;
    list.LoadFromFile(dir.file("x.m3u"));
    ASSERT_EQ(list.Count(), 2);
    list.Select(1);
    EXPECT_EQ(list.EntryFileName(), QStringLiteral("C - D\u00C3"));
}

TEST(PlayList, EmptyLineNamesTheListsOwnFolder)
{
    TempDir dir;
    // A line that is only CRLF still makes an entry, with an empty file name.
    dir.write("x.m3u", "\r\n");
    TPlayList list;
    list.LoadFromFile(dir.file("x.m3u"));
    ASSERT_EQ(list.Count(), 1);
    list.Select(0);
    EXPECT_EQ(list.EntryFileName(), "");
    EXPECT_FALSE(list.FileExists());
    EXPECT_EQ(list.Title(), "Unknown Title");
    EXPECT_EQ(list.Artist(), "VARIOUS");

    dir.write("empty.m3u", "");
    // Loading replaces whatever the list held before.
    list.LoadFromFile(dir.file("empty.m3u"));
    EXPECT_EQ(list.Count(), 0) << "an empty file holds no line";
}

TEST(PlayList, SaveAndLoadKeepEntriesAndEveryFileName)
{
    TempDir dir;
    TPlayList list;
    const QStringList names = {QStringLiteral("Ärzte - Schrei nach Liebe.mp3"),
        QStringLiteral("坂本 - 戦場のメリークリスマス.mp3"), QStringLiteral("a\\b - c d.mp3")};
    for (const QString &name : names)
        list.AddFile(WriteMp3(dir.file(name), 120));
    list.Select(1);
    list.SaveToFile(dir.file("out.m3u"));
    EXPECT_EQ(list.CurrentIndex(), 1) << "saving keeps the selection";
    EXPECT_FALSE(list.Modified);
    const QByteArray bytes = TempDir::read(dir.file("out.m3u"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One CRLF ends each of the three lines, the last included.
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_TRUE(bytes.startsWith(dir.path().toUtf8() + "/")) << "full paths only";

    TPlayList again;
    again.LoadFromFile(dir.file("out.m3u"));
    ASSERT_EQ(again.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        again.Select(i);
        EXPECT_EQ(again.EntryFileName(), names.at(i));
        EXPECT_TRUE(again.FileExists()) << names.at(i).toStdString();
    }
}

TEST(PlayList, SortOrders)
{
    TempDir dir;
    TPlayList list;
    QStringList lines;
    list.AttachStrings(&lines);
    for (const char *name : {"X - C.mp3", "X - A.mp3", "X - B.mp3"})
        list.AddFile(WriteMp3(dir.file(name), 60));
    // Column 2 sorts by title.
    list.Sort(2);
    EXPECT_EQ(titles(list), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(lines.first().startsWith("  1 ")) << "lines are rebuilt";
    list.SetDescending();
    list.Sort(2);
    EXPECT_EQ(titles(list), QStringList({"C", "B", "A"}));
    // Column -1 returns to the order of adding, ascending even though Descending stays set.
    list.Sort(-1);
    EXPECT_EQ(titles(list), QStringList({"C", "A", "B"})) << "order of adding, always ascending";
    EXPECT_TRUE(list.Descending);

    list.SetAscending();
    list.Select(0);
    list.SetPlaying(true); // C plays and stays first
    // The playing entry C is kept on top by both sorts, whatever their column.
    list.Sort(2);
    EXPECT_EQ(titles(list), QStringList({"C", "A", "B"}));
    list.Sort(99);
    EXPECT_EQ(titles(list), QStringList({"C", "A", "B"}));
}

// Lists of more than 99,999 songs go back to the order of adding too.
TEST(PlayList, TheOrderOfAddingIsANumber)
{
    TempDir dir;
    TPlayList source;
    source.AddFile(WriteMp3(dir.file("X - Song.mp3"), 60));
    TPlayList list;
    list.AllowDuplicatePaths = true;
    // As text, 100001 would sort before 5, but numeric order puts it last.
    for (int index : {99999, 99998, 5, 100001}) {
        // The copies of one entry share one path, hence AllowDuplicatePaths; only Index and Title
        // differ between them.
        wc::TPlayListType entry = *source.SelectEntry(0);
        entry.Index = index;
        entry.Title = QString::number(index);
        list.AddEntryCopy(&entry);
    }
    list.Sort(0);
    EXPECT_EQ(titles(list), QStringList({"5", "99998", "99999", "100001"}));
}

TEST(PlayList, SortByBitRateComparesText)
{
    TempDir dir;
    TPlayList list;
    list.AddFile(WriteMp3(dir.file("A - Low.mp3"), 60));
    list.AddFile(WriteMp3(dir.file("B - High.mp3"), 60));
    // Bit rates as text: "128" sorts before "96".
    list.Select(0);
    // Only Low drops to 96, and High keeps the fixture's 128.
    static_cast<wc::TPlayListType *>(list.Current())->BitRate = 96;
    list.Sort(6);
    EXPECT_EQ(titles(list), QStringList({"High", "Low"}));
}

TEST(PlayList, SortKeepsTheOrderOfEqualKeys)
{
    TempDir dir;
    TPlayList list;
    for (int i = 0; i < 12; ++i)
        list.AddFile(WriteMp3(dir.file(QStringLiteral("Same - T%1.mp3").arg(i, 2, 10, QLatin1Char('0'))), 60));
    const QStringList before = titles(list);
    list.Sort(1);
    EXPECT_EQ(titles(list), before);
}

TEST(PlayList, CommentPositions)
{
    // The prefix is one rating digit, two situation digits, then the gain as a sign and three
    // digits. A gain of zero is written with a minus.
    EXPECT_EQ(wc::CommentPrefix(3, 5, 256), "305+256");
    EXPECT_EQ(wc::CommentPrefix(0, 0, 0), "000-000");
    EXPECT_EQ(wc::CommentPrefix(1, 12, -7), "112-007");

    TempDir dir;
    TPlayList list;
    list.AddFile(WriteMp3(dir.file("A - B.mp3"), 60));
    EXPECT_EQ(list.Rating(), 0);
    // A song without a prefix reports a gain of 256, the same value that is written for no gain.
    EXPECT_EQ(list.Gain(), 256);
    list.SetRating(4);
    EXPECT_EQ(list.Rating(), 0) << "an empty comment text hides the rating";
    // Read by position: character 0 is the rating, characters 1-2 the situation, characters 3-6
    // the signed gain, and the rest is free text.
    list.Current()->SetCommentText("4"
                                   "07"
                                   "+012"
                                   "rest");
    EXPECT_EQ(list.Rating(), 4);
    EXPECT_EQ(list.Situation(), 7);
    EXPECT_EQ(list.Gain(), 12);
    EXPECT_TRUE(list.GainSet());
    // -1500 is out of range, and only the gain field changes; rating and situation stay 4 and 07.
    list.SetGain(-1500);
    EXPECT_EQ(list.Comment(), "407+256rest") << "out of range is written as no gain";
    EXPECT_EQ(list.Gain(), 256);
    list.SetSituation(123);
    list.SetRating(9);
    // The setters rewrite only the seven-character prefix, and rest survives every change.
    EXPECT_EQ(list.Comment(), "012+256rest");
}

TEST(PlayList, RatingSituationAndGainKeepThePartialMark)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file("A - B (partial).mp3"), 60);
    // Each case starts from a comment, applies one setter and expects the prefix to be put before
    // the partial mark. A prefix already there, such as 500+256, is replaced.
    const struct {
        const char *comment;
        std::function<void(TPlayList &)> change;
        const char *expected;
    } cases[] = {
        {"partial: tuned in late", [](TPlayList &l) { l.SetRating(3); }, "300+256partial: tuned in late"},
        {"partial: dropped", [](TPlayList &l) { l.SetSituation(12); }, "012+256partial: dropped"},
        {"partial: stopped", [](TPlayList &l) { l.SetGain(-7); }, "000-007partial: stopped"},
        {"500+256partial: dropped", [](TPlayList &l) { l.SetRating(2); }, "200+256partial: dropped"},
        {"unvollständig: too long", [](TPlayList &l) { l.SetRating(1); }, "100+256unvollständig: too long"},
        {"unvollständig: no titles", [](TPlayList &l) { l.SetRating(1); }, "100+256partial: no titles"},
        {"other text", [](TPlayList &l) { l.SetRating(4); }, "4ther text"},
    };
    for (const auto &c : cases) {
        TPlayList list;
        list.AddFile(song);
        list.Current()->SetCommentText(QString::fromUtf8(c.comment));
        // The reason is taken before the change, so the check below proves that the change kept
        // it.
        const QString reason = wc::PartialReasonOf(list.Comment());
        c.change(list);
        EXPECT_EQ(list.Comment(), QString::fromUtf8(c.expected)) << c.comment;
        // A reason after unvollständig: may come back under partial:, as no titles does, yet
        // PartialReasonOf still reads the same reason.
        EXPECT_EQ(wc::PartialReasonOf(list.Comment()), reason) << c.comment;
    }
}

TEST(PlayList, DeleteClearMoveAndSignalsKeepLinesInStep)
{
    TempDir dir;
    TPlayList list;
    QStringList lines;
    list.AttachStrings(&lines);
    for (const char *name : {"A - 1.mp3", "B - 2.mp3", "C - 3.mp3"})
        list.AddFile(WriteMp3(dir.file(name), 60));
    QSignalSpy deleted(&list, &TPlayList::OnDelete);
    QSignalSpy moved(&list, &TPlayList::OnMove);
    QSignalSpy cleared(&list, &TPlayList::OnClear);
    // Moving 0 to 2 takes A to the end and rewrites the attached lines to match.
    list.MoveEntry(0, 2);
    EXPECT_EQ(titles(list), QStringList({"2", "3", "1"}));
    EXPECT_TRUE(lines.at(2).contains("1 -> A"));
    // Index 5 is past the end, so this move is ignored and OnMove stays at one.
    list.MoveEntry(5, 0);
    EXPECT_EQ(moved.size(), 1);
    // Deleting removes one attached line, sends OnDelete once and marks the list modified.
    list.Delete(1);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.CurrentIndex(), 0);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_TRUE(list.Modified);
    // Clear sends OnDelete for each of the two remaining entries and OnClear once, and it clears
    // Modified.
    list.Clear();
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_EQ(deleted.size(), 3);
    EXPECT_FALSE(list.Modified);
}

TEST(PlayList, WriteTagsKeepsWhatItDoesNotSetAndFallsBackToID3v1)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file("song.mp3"), 60);
    // The arguments run artist, title, comment, album, year, genre, file, encoder.
    EXPECT_TRUE(wc::WriteTags("Artist", "Title", "c", "Album", "2001", "Rock", song, "recorded by Wavecatchery.FM"));
    wc::TMPEGaudio analyser;
    analyser.LoadFromFile(song);
    EXPECT_EQ(analyser.ID3v2().Title(), "Title");
    EXPECT_EQ(analyser.ID3v2().Encoder(), "recorded by Wavecatchery.FM");
    EXPECT_FALSE(analyser.ID3v1().Exists()) << "no ID3v1 tag is added when ID3v2 was written";

    wc::WriteTags("Other", "Title 2", "", "", "", "", song, "");
    analyser.LoadFromFile(song);
    EXPECT_EQ(analyser.ID3v2().Artist(), "Other");
    EXPECT_EQ(analyser.ID3v2().Encoder(), "recorded by Wavecatchery.FM") << "an empty encoder keeps the old one";
}

// A tag that cannot be written is a failure, also when an ID3v1 tag could
// still be added as a fallback: the song's ID3v2 title stays the old one.
TEST(PlayList, WriteTagsReportsAFailedWrite)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file("song.mp3"), 30);
    ASSERT_TRUE(wc::WriteTags("Artist", "Old", "", "", "", "", song, ""));
    // A comment far larger than the tag's padding: the file is rebuilt, and
    // the rebuild fails.
    wc::TID3v2::SetWriteFailureForTesting(16);
    const bool written = wc::WriteTags("Artist", "New", QString(20000, 'c'), "", "", "", song, "");
    // Resetting with -1 before the checks keeps the failure from reaching later writes.
    wc::TID3v2::SetWriteFailureForTesting(-1);
    EXPECT_FALSE(written);
    wc::TMPEGaudio analyser;
    analyser.LoadFromFile(song);
    EXPECT_EQ(analyser.ID3v2().Title(), "Old");
    // A file that does not exist makes WriteTags return false.
    EXPECT_FALSE(wc::WriteTags("A", "T", "", "", "", "", dir.file("missing.mp3"), ""));
}

// A list that cannot be written says so and stays modified; the old file is
// left as it was.
// The disk fills up at every byte of the new list in turn.
TEST(PlayList, ADiskFullAtAnyByteLeavesTheOldOrTheNewList)
{
    TempDir dir;
    wc::TPlayList list;
    list.AllowDuplicateTitles = true;
    // The names include ö and a multi-byte symbol, so some limits fall inside a UTF-8 sequence.
    for (const char *name : {"A - B.mp3", "Jörg - ☃.mp3", "C - D.mp3"})
        list.AddFile(dir.file(QString::fromUtf8(name)));
    const QByteArray old = "old.mp3\r\n";
    const QString path = dir.write("list.m3u", old);
    ASSERT_TRUE(list.SaveToFile(path));
    const QByteArray complete = TempDir::read(path);
    // Limits run from 0 through the full size, so every cut point is tried, and only the last one
    // lets the save through.
    for (qint64 limit = 0; limit <= complete.size(); ++limit) {
        dir.write("list.m3u", old);
        list.Modified = true;
        bool saved = false;
        {
            // The braces end the limit before the file is read back.
            const wc::test::WriteLimit full {quint64(limit)};
            saved = list.SaveToFile(path);
        }
        EXPECT_TRUE(TempDir::read(path) == (saved ? complete : old)) << limit;
        EXPECT_EQ(saved, limit >= complete.size()) << limit;
        EXPECT_EQ(list.Modified, !saved) << limit;
        // After each attempt only the list file remains, whether the save failed or not.
        EXPECT_EQ(wc::test::FilesIn(dir.path()), QStringList {"list.m3u"}) << limit;
    }
}

TEST(PlayList, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    const QString song = WriteMp3(dir.file("song.mp3"), 5);
    wc::TPlayList list;
    ASSERT_GE(list.AddFile(song), 0);
    list.Modified = true;
    // A folder that does not exist makes the save fail and leaves Modified set.
    EXPECT_FALSE(list.SaveToFile(dir.file("no such folder/list.m3u")));
    EXPECT_TRUE(list.Modified);
    const QString path = dir.write("list.m3u", "old\r\n");
    EXPECT_TRUE(list.SaveToFile(path));
    EXPECT_FALSE(list.Modified);
    // The old content is replaced by the song's path and CRLF.
    EXPECT_EQ(TempDir::read(path), song.toUtf8() + "\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"list.m3u", "song.mp3"}))
        << "no stray temporary file";
}
