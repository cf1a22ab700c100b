// ReplayGain in the players: the figures read from a song's tag, the factor
// on a deck's volume with its peak limit, and what a deck of the real player
// plays at under each mode.
#include "playback/ReplayGainVolume.h"
#include "metadata/ID3v2.h"
#include "playback/BassDeckSound.h"
#include "recorder/engine/Channel.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wc;
using wc::test::TempDir;

namespace {

// A short song whose tag holds the given REPLAYGAIN_* texts (empty: none).
QString TaggedSong(TempDir &dir, const QString &name, const QString &trackGain, const QString &trackPeak,
    const QString &albumGain = {}, const QString &albumPeak = {})
{
    // A 2-second 440 Hz stereo tone at amplitude 0.3, encoded at 128 kbit/s, gets the tag written
    // over it.
    const QString path = dir.write(name, test::EncodeMp3(test::Sine(440, 2.0, 44100, 2, 0.3), 44100, 2, 128));
    TID3v2 tag;
    tag.LoadFromFile(path);
    tag.SetTitle(name);
    tag.SetUserText(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), trackGain);
    tag.SetUserText(QStringLiteral("REPLAYGAIN_TRACK_PEAK"), trackPeak);
    tag.SetUserText(QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), albumGain);
    tag.SetUserText(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), albumPeak);
    // EXPECT rather than ASSERT: a failed save is reported, but the path is still returned, so the
    // calling test goes on.
    EXPECT_TRUE(tag.SaveToFile(path));
    return path;
}

// Converts decibels to an amplitude factor as 10^(dB/20): -6 gives about 0.501, and +6 gives about
// 1.995.
double Db(double decibels) { return std::pow(10.0, decibels / 20.0); }

} // namespace

// ParseGain accepts an optional sign, an optional "dB" in any case with or without a space, and
// surrounding blanks. It gives no value for empty text, words, trailing text, or a figure as large
// as 99 dB.
TEST(ReplayGainVolume, TextsOfTheFrames)
{
    const struct {
        const char *text;
        std::optional<double> gain;
    } gains[] = {{"-3.21 dB", -3.21}, {"+1.50 dB", 1.5}, {"2", 2.0}, {" -0.5 db ", -0.5}, {"-7.00dB", -7.0},
        {"", std::nullopt}, {"loud", std::nullopt}, {"-3.21 dB extra", std::nullopt}, {"99 dB", std::nullopt}};
    for (const auto &c : gains)
        EXPECT_EQ(ReplayGainVolume::ParseGain(QString::fromLatin1(c.text)), c.gain) << c.text;
    // ParsePeak accepts only positive numbers, including ones above 1. Zero, negatives and
    // non-numbers give no value.
    const struct {
        const char *text;
        std::optional<double> peak;
    } peaks[] = {{"0.912345", 0.912345}, {"1.2", 1.2}, {"0", std::nullopt}, {"-0.5", std::nullopt}, {"", std::nullopt},
        {"x", std::nullopt}};
    for (const auto &c : peaks)
        EXPECT_EQ(ReplayGainVolume::ParsePeak(QString::fromLatin1(c.text)), c.peak) << c.text;

    EXPECT_EQ(ReplayGainVolume::ModeOf(0), ReplayGainMode::Off);
    EXPECT_EQ(ReplayGainVolume::ModeOf(1), ReplayGainMode::Track);
    EXPECT_EQ(ReplayGainVolume::ModeOf(2), ReplayGainMode::Album);
    // Any number outside 0 to 2 falls back to Off.
    EXPECT_EQ(ReplayGainVolume::ModeOf(7), ReplayGainMode::Off);
}

TEST(ReplayGainVolume, FactorByModeWithThePeakAsLimit)
{
    // Field order is track gain, track peak, album gain, album peak.
    const ReplayGainTags both {-6.0, 0.5, -3.0, 0.8};
    const ReplayGainTags trackOnly {-6.0, 0.5, std::nullopt, std::nullopt};
    const ReplayGainTags albumOnly {std::nullopt, std::nullopt, -3.0, 0.8};
    const ReplayGainTags loudPeak {+6.0, 0.9, std::nullopt, std::nullopt};
    const ReplayGainTags noPeak {+6.0, std::nullopt, std::nullopt, std::nullopt};
    const struct {
        const char *name;
        ReplayGainTags tags;
        ReplayGainMode mode;
        double preamp;
        // Worked limits: loudPeak's +6 dB (about 1.995) is held to 1/0.9, about 1.111. In the
        // pre-amp case, -6 + 14 = +8 dB (about 2.51) is held to 1/0.5 = 2.
        double factor;
    } cases[] = {
        {"off", both, ReplayGainMode::Off, 0, 1.0},
        {"off ignores the pre-amp", both, ReplayGainMode::Off, 6, 1.0},
        {"track", both, ReplayGainMode::Track, 0, Db(-6)},
        {"album", both, ReplayGainMode::Album, 0, Db(-3)},
        {"album falls back to track", trackOnly, ReplayGainMode::Album, 0, Db(-6)},
        {"track falls back to album", albumOnly, ReplayGainMode::Track, 0, Db(-3)},
        {"no figures", ReplayGainTags {}, ReplayGainMode::Track, 0, 1.0},
        {"pre-amp added", both, ReplayGainMode::Track, 2, Db(-4)},
        {"a gain up stops at the peak", loudPeak, ReplayGainMode::Track, 0, 1 / 0.9},
        {"a pre-amp stops at the peak too", both, ReplayGainMode::Track, 14, 1 / 0.5},
        {"without a peak the gain stands", noPeak, ReplayGainMode::Track, 0, Db(6)},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(ReplayGainVolume::Factor(c.tags, c.mode, c.preamp), c.factor, 1e-9) << c.name;

    const struct {
        int volume;
        double factor;
        int scaled;
    } volumes[] = {{100, 1.0, 100}, {100, Db(-6), 50}, {40, Db(-6), 20}, {100, 1 / 0.9, 100}, {50, 1 / 0.9, 56},
        {0, 2.0, 0}, {120, 1.0, 100}, {-5, 1.0, 0}};
    for (const auto &c : volumes)
        EXPECT_EQ(ReplayGainVolume::Scaled(c.volume, c.factor), c.scaled) << c.volume << " x " << c.factor;
}

TEST(ReplayGainVolume, TheDeckPlaysAtTheSongsGainUnderTheMode)
{
    TempDir dir;
    // quiet has track +6 dB with peak 0.4 and album +2 dB with peak 0.5; loud has only track
    // figures.
    const QString quiet = TaggedSong(dir, "quiet.mp3", "+6.00 dB", "0.400000", "+2.00 dB", "0.500000");
    const QString loud = TaggedSong(dir, "loud.mp3", "-6.02 dB", "1.000000");
    const QString loudPeak = TaggedSong(dir, "peak.mp3", "+9.00 dB", "0.800000");
    const QString plain = TaggedSong(dir, "plain.mp3", {}, {});
    // ReadTags reads back exactly the frames TaggedSong wrote, and the song without texts yields
    // no track gain.
    EXPECT_EQ(ReplayGainVolume::ReadTags(quiet).albumGain, 2.0);
    EXPECT_EQ(ReplayGainVolume::ReadTags(plain).trackGain, std::nullopt);

    // What the deck's channel plays at for a deck volume of 50 given before
    // the song opened (off: as ever, a new channel starts at the player's
    // full volume until the deck's volume is given again).
    const struct {
        ReplayGainMode mode;
        double preamp;
        QString song;
        int channel;
    } cases[] = {
        {ReplayGainMode::Off, 0, loud, 100},
        {ReplayGainMode::Track, 0, loud, 25},
        {ReplayGainMode::Track, 0, quiet, 100},   // +6 dB, peak 0.4: 2.0 allowed
        {ReplayGainMode::Album, 0, quiet, 63},    // +2 dB
        {ReplayGainMode::Album, 0, loud, 25},     // no album figures: the track's
        {ReplayGainMode::Track, 0, loudPeak, 63}, // +9 dB stops at 1 / 0.8
        {ReplayGainMode::Track, 0, plain, 50},
        {ReplayGainMode::Track, -6.02, quiet, 50},
    };
    // A fresh player is made for each case. The mode and the deck volume are set before OpenDeck,
    // so the new channel starts at the scaled value.
    for (const auto &c : cases) {
        TQSBASSPlayer player;
        player.SelectOutputDevice(0);
        BassDeckSound sound(player);
        sound.SetReplayGain(c.mode, c.preamp);
        sound.SetDeckVolume(0, 50);
        ASSERT_TRUE(sound.OpenDeck(0, c.song));
        // SlotOf maps a deck to the player's slot, and that slot's channel handle is the one read.
        const auto &channel = player.Slot(BassDeckSound::SlotOf(0)).Handle;
        ASSERT_TRUE(channel);
        const std::string name = QFileInfo(c.song).fileName().toStdString() + " mode " + std::to_string(int(c.mode));
        EXPECT_EQ(channel->Volume(), c.channel) << name;
        // A fade moving the deck's volume keeps the song's factor.
        sound.SetDeckVolume(0, 100);
        // After the deck volume is set to 100, the channel is rescaled with the same song factor,
        // which GainFactor reports.
        EXPECT_EQ(channel->Volume(), ReplayGainVolume::Scaled(100, sound.GainFactor(0))) << name;
        EXPECT_EQ(sound.DeckVolume(0), 100) << "the deck's volume is the one given";
    }

    // The next song of the deck gets its own factor; off leaves a new channel
    // at the player's full volume as before.
    TQSBASSPlayer player;
    player.SelectOutputDevice(0);
    BassDeckSound sound(player);
    sound.SetReplayGain(ReplayGainMode::Track);
    ASSERT_TRUE(sound.OpenDeck(1, loud));
    // Deck 1's channel lives in slot 2. With no deck volume given, the player's 100 is scaled by
    // loud's factor of about 0.499, giving 50.
    EXPECT_EQ(player.Slot(2).Handle->Volume(), 50) << "no deck volume given yet: the player's full volume scaled";
    ASSERT_TRUE(sound.OpenDeck(1, plain));
    // Opening the untagged song resets the deck's factor to 1, so the channel returns to 100.
    EXPECT_DOUBLE_EQ(sound.GainFactor(1), 1.0);
    EXPECT_EQ(player.Slot(2).Handle->Volume(), 100);
    sound.SetReplayGain(ReplayGainMode::Off);
    ASSERT_TRUE(sound.OpenDeck(1, loud));
    // In Off mode the loud song's gain is ignored entirely.
    EXPECT_EQ(player.Slot(2).Handle->Volume(), 100);
}
