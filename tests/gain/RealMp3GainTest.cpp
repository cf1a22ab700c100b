// The real mp3gain on a song FFmpeg made: measured, evened out, taken back
// to the very audio bytes it started with, and evened out again.

#include "gain/GainSongs.h"
#include "gain/MP3Gain.h"
#include "library/PlayList.h"
#include "library/TagEdit.h"

#include <gtest/gtest.h>

using wc::GainMode;
using wc::GainResult;
using wc::TMP3Gain;
using wc::TPlayList;
using wc::test::TempDir;

TEST(RealMp3Gain, ApplyThenUndoRestoresTheAudioBytesAndKeepsRatingAndSituation)
{
    TempDir dir;
    // Quiet enough for mp3gain to turn it up by several steps.
    const QString song = wc::test::MakeSong(dir.file("Best.MP3 hits/Quiet - Song.mp3"), "anoisesrc=color=pink", 0.05);
    TPlayList list;
    list.AddFile(song);
    // The rating 4 and situation 12 go into the comment text; the fresh playlist at the end reads
    // them back from the file, so applying and undoing gain must leave them as they are.
    list.SelectEntry(0)->SetCommentText(wc::CommentPrefix(4, 12, 256));
    ASSERT_TRUE(wc::TagEdit::WriteEntryTags(list));
    // Both snapshots are taken after the tags were written, so they already hold the rating and
    // situation and later comparisons see only what mp3gain changes.
    const QByteArray bytes = TempDir::read(song);
    const QByteArray audio = wc::test::AudioBytes(song);

    TMP3Gain gain;
    ASSERT_TRUE(gain.Available()) << "mp3gain is installed by scripts/install-deps.sh";
    EXPECT_TRUE(gain.Version().contains("version"));

    const std::vector<GainResult> analysed = gain.Process(list, GainMode::Analyse);
    ASSERT_EQ(analysed.size(), 1u);
    ASSERT_TRUE(analysed[0].ok) << analysed[0].error.toStdString();
    const int suggested = analysed[0].change;
    EXPECT_GT(suggested, 2);
    EXPECT_GT(analysed[0].peak, 0);
    EXPECT_LT(analysed[0].loudness, 89);
    EXPECT_EQ(TempDir::read(song), bytes) << "analysing writes nothing";

    std::vector<GainResult> applied = gain.Process(list, GainMode::Apply);
    ASSERT_TRUE(applied[0].ok) << applied[0].error.toStdString();
    EXPECT_EQ(applied[0].change, suggested);
    // Apply records the gain as the negative of the change: with a suggested change of 5 the
    // stored code is -5.
    EXPECT_EQ(applied[0].gainCode, -suggested);
    EXPECT_NE(wc::test::AudioBytes(song), audio);
    EXPECT_EQ(wc::test::AudioBytes(song).size(), audio.size()) << "mp3gain changes the frames' gain fields only";

    const std::vector<GainResult> undone = gain.Process(list, GainMode::Undo);
    ASSERT_TRUE(undone[0].ok) << undone[0].error.toStdString();
    // Undo records the same code shifted by 511: with a change of 5 it is -5 + 511 = 506.
    EXPECT_EQ(undone[0].gainCode, -suggested + 511);
    EXPECT_EQ(wc::test::AudioBytes(song), audio) << "undo gives back the very audio";

    applied = gain.Process(list, GainMode::Apply);
    ASSERT_TRUE(applied[0].ok) << applied[0].error.toStdString();
    EXPECT_EQ(applied[0].gainCode, -suggested) << "normalised again, the same value is recorded";

    // A new playlist reads the song from disk, so gain, rating and situation are checked as the
    // file stores them, not as `list` holds them.
    TPlayList fresh;
    fresh.AddFile(song);
    fresh.SelectEntry(0);
    EXPECT_EQ(fresh.Gain(), -suggested);
    EXPECT_EQ(fresh.Rating(), 4);
    EXPECT_EQ(fresh.Situation(), 12);
}
