// The sound card mixers: the silent one every machine has, and the ALSA one
// as far as it can be tried without touching a real card's volume.
#include "recorder/AlsaMixer.h"
#include "recorder/NullMixer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace wc;

TEST(NullMixer, HasOneMasterLineThatRemembersVolumeAndMute)
{
    TNullMixer mixer;
    ASSERT_EQ(mixer.Lines(), std::vector<MixerLine> {MixerLine::Master});

    EXPECT_TRUE(mixer.SetLineMuted(MixerLine::Master, true));
    mixer.SetMasterVolume(100, 200);
    auto master = mixer.Line(MixerLine::Master);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->left, 100);
    EXPECT_EQ(master->right, 200);
    EXPECT_TRUE(master->muted) << "a volume change keeps the mute state";

    EXPECT_TRUE(mixer.SetLineVolume(MixerLine::Master, -1, 99999));
    EXPECT_EQ(mixer.MasterLeft(), 0);
    EXPECT_EQ(mixer.MasterRight(), TAudioMixer::MaxVolume);

    mixer.SetLinesVolume(TAudioMixer::MaxVolume);
    master = mixer.Line(MixerLine::Master);
    EXPECT_EQ(master->left, TAudioMixer::MaxVolume);
    EXPECT_TRUE(master->muted);

    mixer.SetDevice(3); // no card to change to: the values stay
    EXPECT_EQ(mixer.MasterLeft(), TAudioMixer::MaxVolume);
    EXPECT_FALSE(mixer.Poll());
}

TEST(NullMixer, AnswersForLinesItLacksWithoutFailing)
{
    TNullMixer mixer;
    for (const MixerLine line : {MixerLine::Pcm, MixerLine::Line, MixerLine::Mic, MixerLine::Cd}) {
        SCOPED_TRACE(int(line));
        EXPECT_EQ(mixer.Line(line), std::nullopt);
        EXPECT_FALSE(mixer.SetLineVolume(line, 1, 1));
        EXPECT_FALSE(mixer.SetLineMuted(line, true));
    }
    EXPECT_EQ(mixer.MasterLeft(), TAudioMixer::MaxVolume * 3 / 4) << "the others leave the master alone";
}

TEST(AlsaMixer, ACardThatIsNotThereOpensNothing)
{
    // Card 199 exists on no machine; opening must fail cleanly, not crash
    // or print.
    EXPECT_EQ(TAlsaMixer::Open(200), nullptr);
}

TEST(AlsaMixer, TheProgramsMixerAlwaysHasAMasterLineMatchingTheMasterVolume)
{
    // The ALSA mixer of the default card where there is one, the silent one
    // elsewhere; only read here, so a developer's speakers stay as they are.
    const auto mixer = CreateAudioMixer();
    ASSERT_TRUE(mixer);
    const auto lines = mixer->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), MixerLine::Master);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    for (const MixerLine line : lines) {
        const auto state = mixer->Line(line);
        ASSERT_TRUE(state) << int(line);
        EXPECT_GE(state->left, 0);
        EXPECT_LE(state->right, TAudioMixer::MaxVolume);
    }
    const auto master = mixer->Line(MixerLine::Master);
    EXPECT_EQ(master->left, mixer->MasterLeft());
    EXPECT_EQ(master->right, mixer->MasterRight());
}
