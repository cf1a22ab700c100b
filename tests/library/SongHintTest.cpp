/*
 * Checks the hover text for a playlist entry. RatingText turns a rating into stars followed by the
 * number; SongHint fills a printf-like format with an entry's fields and may add a
 * partial-recording line; PartialHint reads that line's reason from the comment or the file name.
 * SongHint is asked by index, must leave the list's cursor where it was, and gives an empty string
 * past the last entry.
 */
#include "library/SongHint.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using wc::TPlayList;
using wc::test::TempDir;

TEST(SongHint, RatingText)
{
    const struct {
        int rating;
        const char *text;
    } cases[] = {{-1, "?"}, {0, "?"}, {1, "***** (1)"}, {3, "*** (3)"}, {5, "* (5)"}, {6, " (6)"}};
    // Stars count down as the rating rises: 1 gives five, 5 gives one, and 6 gives none but still
    // shows its number; 0 and -1 read as unrated "?".
    for (const auto &c : cases)
        EXPECT_EQ(wc::RatingText(c.rating), QString::fromLatin1(c.text)) << c.rating;
}

TEST(SongHint, TellsTheSongAndWhyItIsPartial)
{
    TempDir dir;
    TPlayList list;
    // A comment holds the rating in its first character.
    list.AddFile(wc::test::WriteMp3(dir.file("Band - Whole.mp3"), 240), QString(), QString(), QStringLiteral("0"));
    list.AddFile(wc::test::WriteMp3(dir.file("Band - Late (partial).mp3"), 96), QString(), QString(),
        QStringLiteral("partial: tuned in late"));
    list.SelectEntry(0);
    list.SetRating(2);
    list.SelectEntry(1);

    // Nine fields split on "|": title, artist, three empty texts, the length, the bit rate, a
    // one-decimal number and the rating text.
    const QString format = QStringLiteral("%s|%s|%s|%s|%s|%s|%d|%.1f|%s");
    const QStringList whole = wc::SongHint(list, 0, format).split(QLatin1Char('|'));
    EXPECT_EQ(list.CurrentIndex(), 1) << "the hint leaves the list's cursor where it was";
    list.SelectEntry(0);
    // 240 seconds shows as "04:00", and the rating 2 set on entry 0 shows as "**** (2)".
    EXPECT_EQ(whole,
        QStringList(
            {list.Title(), list.Artist(), "", "", "", "04:00", QString::number(list.BitRate()), "0.0", "**** (2)"}));
    const QString partial = wc::SongHint(list, 1, format);
    EXPECT_TRUE(partial.contains("|01:36|")) << partial.toStdString();
    // The partial entry's comment starts with a letter, so it has no rating ("?"), and its reason
    // follows on a line of its own.
    EXPECT_TRUE(partial.endsWith("|?\nPartial: tuned in late")) << partial.toStdString();
    EXPECT_EQ(wc::SongHint(list, 2, format), QString()) << "no entry, no hint";
    EXPECT_EQ(wc::SongHintFormat().count(QLatin1Char('\n')), 8);
}

TEST(SongHint, PartialHintReadsTheMarkInEitherLanguage)
{
    const struct {
        const char *comment;
        const char *hint;
        const char *file = "Band - Song.MP3";
    } cases[] = {
        {"300+012 gain written over the mark", "Partial: reason unknown", "Band - Song (partial).MP3"},
        {"", "Partial: reason unknown", "Band - Song (Unvollständig).mp3"},
        {"", nullptr, "Band - Song (partial) live.MP3"},
        {"partial: dropped", "Partial: dropped"},
        {"Partial: no titles", "Partial: no titles"},
        {"unvollständig: too long", "Partial: too long"}, // filed while German was chosen
        {"recorded by a friend", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        // The mark is found as "partial:" (in either letter case) or "unvollständig:" at the start
        // of the comment, or as "(partial)" or "(Unvollständig)" closing the file name; a name
        // mark alone gives "reason unknown", and no mark gives a null string.
        const QString hint = wc::PartialHint(QString::fromUtf8(c.comment), QString::fromUtf8(c.file));
        if (c.hint)
            EXPECT_EQ(hint, QString::fromUtf8(c.hint)) << c.comment;
        else
            EXPECT_TRUE(hint.isNull()) << c.comment;
    }
}
