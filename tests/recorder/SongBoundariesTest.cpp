#include "recorder/SongBoundaries.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wc;

namespace {

// Levels every 100 ms from `from` to `to`: loud music except where quiet()
// says there is a gap between songs.
void feedLevels(SongBoundaries &songs, double from, double to, const std::function<bool(double)> &quiet)
{
    for (double t = from; t <= to; t += 0.1)
        songs.Level(t, quiet(t) ? 30 : 12000, quiet(t) ? 20 : 11000);
}

SongBoundaries::Options options(double padding, double maxSeconds = 900)
{
    SongBoundaries::Options o;
    o.paddingSeconds = padding;
    o.maxSongSeconds = maxSeconds;
    return o;
}

} // namespace

TEST(SongBoundaries, CutsInTheGapsNearTheAnnouncements)
{
    SongBoundaries songs(options(4));
    songs.Start("First Light");
    // The lead song, then the wished one from 8.4 s, the next from 30.6 s;
    // the announcements come a little ahead of the audio.
    feedLevels(songs, 0, 40, [](double t) { return (t > 7.8 && t < 8.4) || (t > 30.0 && t < 30.6); });
    songs.Announcement(0.3, "Demo Radio - Coming Up Next");
    songs.Announcement(8.0, "Wavecatchery Demo Band - First Light");
    songs.Announcement(8.9, "WAVECATCHERY DEMO BAND - FIRST LIGHT!"); // a repeat ends nothing
    songs.Announcement(29.6, "Demo Radio - Filler 1");

    EXPECT_TRUE(songs.SongBegan());
    EXPECT_TRUE(songs.SongEnded());
    // The recording runs on through the search window after the end mark,
    // and the seconds a change of song is judged on beyond it.
    EXPECT_FALSE(songs.ShouldFinish(37.4));
    EXPECT_TRUE(songs.ShouldFinish(37.7));
    const auto kept = songs.KeptPart(37.7);
    ASSERT_TRUE(kept);
    EXPECT_GT(kept->from, 7.8);
    EXPECT_LT(kept->from, 8.4);
    EXPECT_GT(kept->to, 30.0);
    EXPECT_LT(kept->to, 30.6);
}

// Stations announce seconds early or late: the cut goes into the gap near
// the announcement, so at most a few tenths of a neighbouring song stay.
TEST(SongBoundaries, EarlyAndLateAnnouncementsStillCutInTheGap)
{
    const double songStart = 20.0, songEnd = 50.0; // gaps of 0.5 s before both
    const auto quiet = [&](double t) {
        return (t > songStart - 0.5 && t < songStart) || (t > songEnd - 0.5 && t < songEnd)
            || (t > 35.0 && t < 35.4); // a quiet bar inside the wished song
    };
    for (const double offset : {-5.0, -3.0, -1.0, 0.0, 1.0, 3.0, 5.0}) {
        SongBoundaries songs(options(1));
        songs.Start("Wish");
        feedLevels(songs, 0, 62, quiet);
        songs.Announcement(2, "A - Before");
        songs.Announcement(songStart + offset, "B - Wish");
        songs.Announcement(songEnd + offset, "C - After");
        const auto kept = songs.KeptPart(62);
        ASSERT_TRUE(kept) << offset;
        EXPECT_GE(kept->from, songStart - 0.5) << offset;
        EXPECT_LE(kept->from, songStart) << offset << ": nothing of the wished song is cut away";
        EXPECT_GE(kept->to, songEnd - 0.5) << offset;
        EXPECT_LE(kept->to, songEnd) << offset;
    }
}

TEST(SongBoundaries, AGapBeyondTheSearchWindowOrTooShortIsNotTaken)
{
    SongBoundaries songs(options(2));
    songs.Start("Wish");
    // Quiet for 0.15 s at the mark (a breath, not a gap), and a real gap 8 s
    // away, outside the 6 s window.
    feedLevels(songs, 0, 40, [](double t) { return (t > 9.95 && t < 10.15) || (t > 17.5 && t < 18.2); });
    songs.Announcement(10, "A - Wish");
    songs.Announcement(30, "B - Other");
    const auto kept = songs.KeptPart(40);
    ASSERT_TRUE(kept);
    EXPECT_DOUBLE_EQ(kept->from, 8) << "neither the breath nor the far gap: the padding";
    EXPECT_DOUBLE_EQ(kept->to, 32) << "no quiet moment near the end: the padding";
}

TEST(SongBoundaries, WithoutAQuietMomentThePaddingIsKept)
{
    SongBoundaries songs(options(3));
    songs.Start("Wish");
    feedLevels(songs, 0, 30, [](double) { return false; });
    songs.Announcement(10, "A - Wish");
    songs.Announcement(20, "B - Other");
    const auto kept = songs.KeptPart(25);
    ASSERT_TRUE(kept);
    EXPECT_DOUBLE_EQ(kept->from, 7);
    EXPECT_DOUBLE_EQ(kept->to, 23);
}

TEST(SongBoundaries, TheWishedSongPlayingAtTuneInIsKeptFromTheStart)
{
    SongBoundaries songs(options(4));
    songs.Start("Wish");
    feedLevels(songs, 0, 12, [](double) { return false; });
    songs.Announcement(0.2, "A - Wish");
    const auto kept = songs.KeptPart(12);
    ASSERT_TRUE(kept);
    EXPECT_DOUBLE_EQ(kept->from, 0);
    EXPECT_DOUBLE_EQ(kept->to, 12) << "not ended: kept to the end of the recording";
}

TEST(SongBoundaries, UnannouncedStationsEndOnlyAtTheMaximumLength)
{
    SongBoundaries songs(options(4, 60));
    songs.Start("Wish");
    feedLevels(songs, 0, 61, [](double) { return false; });
    songs.Announcement(5, "Someone - Else"); // not the wished song: nothing begins
    EXPECT_FALSE(songs.SongBegan());
    EXPECT_FALSE(songs.ShouldFinish(59.9));
    EXPECT_TRUE(songs.ShouldFinish(60));
    EXPECT_FALSE(songs.KeptPart(60)) << "nothing marks the song: the whole recording is kept";
}

TEST(SongBoundaries, TitleMatching)
{
    SongBoundaries songs;
    songs.Start("Silence Is Golden");
    EXPECT_TRUE(songs.NamesWishedSong("Nora Null - Silence is golden (Radio Edit)"));
    EXPECT_TRUE(songs.NamesWishedSong("NORA NULL-SILENCE IS GOLDEN"));
    EXPECT_FALSE(songs.NamesWishedSong("Nora Null - Silence"));
    EXPECT_FALSE(songs.NamesWishedSong(""));
    songs.Start("");
    EXPECT_FALSE(songs.NamesWishedSong("A - anything")) << "an empty wished title matches nothing";
}

// Whole only when the station was heard changing to the wished song after
// tune-in and away from it again.
TEST(SongBoundaries, WholeOnlyWhenTheSongIsHeardBeginningAndEnding)
{
    struct Announced {
        double at;
        const char *text;
        bool first;
    };
    const struct {
        const char *name;
        std::vector<Announced> announcements;
        bool whole, beganBefore, announced;
    } cases[] = {
        {"begins and ends after tune-in", {{0.1, "X - Other", true}, {5, "A - Wish", false}, {40, "Y - Next", false}},
            true, false, true},
        {"already playing at tune-in", {{0.1, "A - Wish", true}, {40, "Y - Next", false}}, false, true, true},
        {"begins, never ends", {{0.1, "X - Other", true}, {5, "A - Wish", false}}, false, false, true},
        {"never announced", {}, false, false, false},
        {"only others", {{0.1, "X - Other", true}, {30, "Y - Next", false}}, false, false, true},
    };
    for (const auto &c : cases) {
        SongBoundaries songs(options(2));
        songs.Start("Wish");
        for (const Announced &a : c.announcements)
            songs.Announcement(a.at, a.text, a.first);
        EXPECT_EQ(songs.Whole(), c.whole) << c.name;
        EXPECT_EQ(songs.BeganBeforeTuneIn(), c.beganBefore) << c.name;
        EXPECT_EQ(songs.AnyAnnouncement(), c.announced) << c.name;
    }
}

// Without titles the song runs from the first gap after tune-in to the next
// one at least MinGapSongSeconds later; never whole.
TEST(SongBoundaries, WithoutTitlesTheSongLiesBetweenTwoGaps)
{
    SongBoundaries songs(options(2));
    songs.StartBetweenGaps("Wish");
    const auto gapAt = [](double t) { return (t > 10 && t < 10.6) || (t > 15 && t < 15.3) || (t > 60 && t < 60.6); };
    feedLevels(songs, 0, 70, gapAt);
    ASSERT_TRUE(songs.SongBegan());
    ASSERT_TRUE(songs.SongEnded()) << "the pause at 15 s is too soon to end it";
    EXPECT_FALSE(songs.Whole());
    EXPECT_FALSE(songs.AnyAnnouncement());
    const auto kept = songs.KeptPart(70);
    ASSERT_TRUE(kept);
    EXPECT_NEAR(kept->from, 10.3, 0.2);
    EXPECT_NEAR(kept->to, 60.3, 0.2);
    EXPECT_FALSE(songs.ShouldFinish(68));
    EXPECT_TRUE(songs.ShouldFinish(68.5));
}

// Without a gap, a clear change the audio shows near the mark is where the
// song is cut, a little outside it; a change inside the announced song must
// be very clear, since songs change within themselves too; without a change
// the padding rule applies.
TEST(SongBoundaries, WithoutAGapTheChangeInTheAudioIsTaken)
{
    using Change = wc::SongChangeFinder::Change;
    constexpr double margin = SongBoundaries::ChangeMarginSeconds;
    const Change clear {0, 0.3, 0.1};
    const Change veryClear {0, 0.8, 0.1};
    const Change vague {0, 0.2, 0.1};
    const struct {
        const char *name;
        double offset; // of the change from each mark
        std::optional<Change> change;
        double from, to;
    } cases[] = {
        {"clear, before both marks", -1.2, clear, 10 - 1.2 - margin, 44},
        {"clear, early at the start, late at the end", 1.2, clear, 6, 41.2 + margin},
        {"very clear inside the song", 1.2, veryClear, 11.2 - margin, 41.2 + margin},
        {"vague", 1.2, vague, 6, 44},
        {"none", 0, std::nullopt, 6, 44},
    };
    for (const auto &c : cases) {
        SongBoundaries songs(options(4));
        songs.Start("Wish");
        feedLevels(songs, 0, 60, [](double) { return false; });
        songs.Announcement(0.1, "X - Other", true);
        songs.Announcement(10, "A - Wish");
        songs.Announcement(40, "Y - Next");
        const auto kept = songs.KeptPart(60, [&c](double mark) -> std::optional<Change> {
            if (!c.change)
                return std::nullopt;
            Change found = *c.change;
            found.at = mark + c.offset;
            return found;
        });
        ASSERT_TRUE(kept) << c.name;
        EXPECT_NEAR(kept->from, c.from, 1e-9) << c.name << ": " << kept->startHow.toStdString();
        EXPECT_NEAR(kept->to, c.to, 1e-9) << c.name << ": " << kept->endHow.toStdString();
    }
}

// The wished title sent on tune-in: a gap or a very clear change of song in
// the first seconds means it was announced early, and the song is whole
// from there; otherwise it was already playing.
TEST(SongBoundaries, ATitleOnTuneInIsJudgedByTheAudio)
{
    using Change = wc::SongChangeFinder::Change;
    const struct {
        const char *name;
        bool gap; // 0.5 s of quiet at 2.5 s
        std::optional<Change> change;
        bool beganAfter;
        double from;
    } cases[] = {
        {"gap", true, std::nullopt, true, 2.75},
        {"very clear change", false, Change {2.85, 0.8, 0.1}, true, 2.85 - SongBoundaries::ChangeMarginSeconds},
        {"clear is not enough", false, Change {2.85, 0.3, 0.1}, false, 0},
        {"nothing", false, std::nullopt, false, 0},
        {"in the network's burst", false, Change {0.2, 0.9, 0.1}, false, 0},
    };
    for (const auto &c : cases) {
        SongBoundaries songs(options(4));
        songs.Start("Wish");
        feedLevels(songs, 0, 9, [&c](double t) { return c.gap && t > 2.5 && t < 3.0; });
        songs.Announcement(0.05, "A - Wish", true);
        EXPECT_TRUE(songs.TuneInUnjudged()) << c.name;
        EXPECT_EQ(songs.JudgeTuneIn(c.change), c.beganAfter) << c.name;
        EXPECT_FALSE(songs.TuneInUnjudged()) << c.name;
        feedLevels(songs, 9, 60, [](double) { return false; });
        songs.Announcement(40, "Y - Next");
        EXPECT_EQ(songs.Whole(), c.beganAfter) << c.name;
        EXPECT_EQ(songs.BeganBeforeTuneIn(), !c.beganAfter) << c.name;
        const auto kept = songs.KeptPart(60);
        ASSERT_TRUE(kept) << c.name;
        EXPECT_NEAR(kept->from, c.from, 0.15) << c.name;
    }
}
