// The effects player's volume bar over the sound card's mixer.
#include "playback/PlayerMixer.h"

#include "playback/FakeMixer.h"

#include <gtest/gtest.h>

using namespace wc;
using wc::test::FakeMixer;

namespace {

// A card with four lines in mixed states: the master at unequal sides, Pcm low and unmuted, Mic
// and Cd muted (Cd at 0 and 65535). Each tuple is left, right, muted. The tests can then show
// which values a call changes and which it keeps.
FakeMixer cardWithMutedMic()
{
    FakeMixer mixer;
    mixer.lines[MixerLine::Master] = {20000, 30000, false};
    mixer.lines[MixerLine::Pcm] = {1000, 0, false};
    mixer.lines[MixerLine::Mic] = {5000, 5000, true};
    mixer.lines[MixerLine::Cd] = {0, 65535, true};
    return mixer;
}

} // namespace

TEST(PlayerMixer, SyncRaisesEveryLineOfTheChosenCardKeepingMutes)
{
    FakeMixer mixer = cardWithMutedMic();
    PlayerMixer volume(mixer);

    // SyncMixer is expected to do three things: pick the card, raise both sides of every line it
    // finds to MaxVolume, and return the master's reading for the bar.
    const int bar = volume.SyncMixer(2);

    // The player's device number goes to the mixer as it is: the mixer's
    // numbering already counts the player's "No sound" as 0.
    EXPECT_EQ(mixer.device, 2);
    // Covers the muted Mic and Cd lines too: raising the volume does not skip them, it only leaves
    // their mute flags as they were.
    for (const auto &[line, state] : mixer.lines) {
        SCOPED_TRACE(int(line));
        EXPECT_EQ(state.left, TAudioMixer::MaxVolume);
        EXPECT_EQ(state.right, TAudioMixer::MaxVolume);
    }
    EXPECT_FALSE(mixer.lines[MixerLine::Master].muted);
    EXPECT_FALSE(mixer.lines[MixerLine::Pcm].muted);
    EXPECT_TRUE(mixer.lines[MixerLine::Mic].muted);
    EXPECT_TRUE(mixer.lines[MixerLine::Cd].muted);
    EXPECT_EQ(bar, TAudioMixer::MaxVolume);
}

TEST(PlayerMixer, BarShowsWhatTheCardReportsNotWhatWasAskedFor)
{
    FakeMixer coarse = cardWithMutedMic();
    coarse.step = 1000; // a card with 65 steps: full scale reads back lower
    // The requested full scale is stored in 1000-sized steps, and the bar takes the card's
    // read-back of 65000 rather than MaxVolume.
    EXPECT_EQ(PlayerMixer(coarse).SyncMixer(1), 65000);

    FakeMixer noMaster;
    noMaster.lines[MixerLine::Pcm] = {10, 10, false};
    // With no master line the bar reads 0, yet the lines that do exist are still raised.
    EXPECT_EQ(PlayerMixer(noMaster).SyncMixer(1), 0);
    EXPECT_EQ(noMaster.lines[MixerLine::Pcm].left, TAudioMixer::MaxVolume);
}

TEST(PlayerMixer, MovingTheBarSetsBothMasterSidesClampedAndLeavesTheRestAlone)
{
    const struct {
        int bar;
        int expected;
    } cases[] = {{40000, 40000}, {0, 0}, {-5, 0}, {70000, TAudioMixer::MaxVolume}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bar);
        FakeMixer mixer = cardWithMutedMic();
        // The master is muted first so the test can show that SetVolume leaves the mute alone.
        mixer.lines[MixerLine::Master].muted = true;
        PlayerMixer volume(mixer);
        volume.SetVolume(c.bar);
        EXPECT_EQ(mixer.lines[MixerLine::Master].left, c.expected);
        EXPECT_EQ(mixer.lines[MixerLine::Master].right, c.expected);
        EXPECT_TRUE(mixer.lines[MixerLine::Master].muted);
        EXPECT_EQ(mixer.lines[MixerLine::Pcm].left, 1000);
        // Volume() reports the clamped value, not the bar value that was passed in.
        EXPECT_EQ(volume.Volume(), c.expected);
    }
}

TEST(PlayerMixer, PollingReportsAVolumeOnlyWhenTheCardMovedAwayFromTheBar)
{
    FakeMixer mixer = cardWithMutedMic();
    PlayerMixer volume(mixer);

    // The argument is the bar's current value. The master starts at 20000, so even a change flag
    // would report nothing here.
    EXPECT_EQ(volume.PollVolume(20000), std::nullopt) << "nothing moved";

    mixer.moved = true; // another program touched something, not the master
    EXPECT_EQ(volume.PollVolume(20000), std::nullopt);

    mixer.lines[MixerLine::Master].left = 12345;
    mixer.moved = true;
    // The master's left side now differs from the bar, and the card reports a change, so the new
    // level comes back.
    EXPECT_EQ(volume.PollVolume(20000), 12345);
    // Each PollVolume call polls the mixer once, including the first, where nothing had moved.
    EXPECT_EQ(mixer.polls, 3);
}
