// The effects player's decks and effects on the real player, through the
// "No sound" device.
#include "playback/BassDeckSound.h"
#include "playback/DeckEffects.h"
#include "recorder/engine/DeviceFactory.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;
using wc::test::WaitUntil;

namespace {

// The 44100 and 128 given here are what GetFrequency and GetBitrate are checked against below; the
// seconds set what GetLength reports.
QByteArray toneMp3(double seconds) { return test::EncodeMp3(test::Sine(440, seconds, 44100, 2, 0.5), 44100, 2, 128); }

// Holds a scratch folder, a real player and the deck sound bound to it; states records each
// OnDeckState call in order, so tests can check the first and last states reported.
struct BassFixture {
    TempDir dir;
    TQSBASSPlayer player;
    BassDeckSound sound {player};
    QList<QPair<int, DeckState>> states;

    // Pacing is set before device 0 is selected, and both happen before Attach; the state callback
    // is installed last, so anything reported during Attach is not recorded.
    explicit BassFixture(bool paced = true)
    {
        player.PacedNullOutput = paced;
        player.SelectOutputDevice(0);
        sound.Attach();
        sound.OnDeckState = [this](int deck, DeckState state) { states << qMakePair(deck, state); };
    }
};

} // namespace

TEST(BassDeckSound, StatesLevelsAndDevices)
{
    // Both csClose and csReady count as Ready, and csStopped counts as Finished rather than Ready.
    const std::pair<TBassChannelStatus, DeckState> states[]
        = {{csActive, DeckState::Playing}, {csPaused, DeckState::Paused}, {csStopped, DeckState::Finished},
            {csClose, DeckState::Ready}, {csReady, DeckState::Ready}};
    for (const auto &[status, state] : states)
        EXPECT_EQ(BassDeckSound::StateOf(status), state) << int(status);
    // Slots are one higher than decks: deck 1 plays in slot 2 and deck 0 in slot 1, which is why
    // the later checks read player.Slot(2) for deck 1 and Slot(1) for deck 0.
    EXPECT_EQ(BassDeckSound::DeckOf(1), 0);
    EXPECT_EQ(BassDeckSound::DeckOf(2), 1);
    EXPECT_EQ(BassDeckSound::SlotOf(1), 2);

    const struct {
        int left, right;
        double wantLeft, wantRight;
    } levels[] = {{0, 0, 0, 0}, {16384, 32768, 0.5, 1.0}, {40000, 100, 1.0, 100 / 32768.0}, {40000, 40000, 0, 0}};
    for (const auto &c : levels) {
        const auto [l, r] = BassDeckSound::Amplitudes(c.left, c.right);
        EXPECT_DOUBLE_EQ(l, c.wantLeft) << c.left << "/" << c.right;
        EXPECT_DOUBLE_EQ(r, c.wantRight) << c.left << "/" << c.right;
    }

    // A name the machine does not have keeps the device chosen before.
    BassFixture fx;
    EXPECT_FALSE(fx.sound.SelectOutputByName("No such card (hw:9,0)"));
    EXPECT_FALSE(fx.sound.SelectOutputByName(QString()));
    EXPECT_EQ(fx.player.OutputDevice, 0);
    // Although device 0 is selected, ChosenDevice stays empty because only failed lookups by name
    // were made.
    EXPECT_TRUE(fx.sound.ChosenDevice().isEmpty());
    EXPECT_FALSE(fx.sound.DeviceNames().contains(engine::NoSoundDevice().name))
        << "the device that plays nothing is not offered";
}

TEST(BassDeckSound, SeeksBeforePlayAndWhilePausedAreMadeWhenItPlays)
{
    BassFixture fx;
    const QString song = fx.dir.write("tone.mp3", toneMp3(8.0));
    ASSERT_TRUE(fx.sound.OpenDeck(1, song));
    EXPECT_FALSE(fx.sound.DeckIsEmpty(1));
    EXPECT_TRUE(fx.sound.DeckIsEmpty(0));
    EXPECT_EQ(fx.sound.GetLength(1), 8);
    // The position reads 4 straight away, even though the channel has not started yet.
    fx.sound.Seek(1, 4);
    EXPECT_EQ(fx.sound.GetPosition(1), 4) << "kept until it plays";
    fx.sound.PlayDeck(1);
    // Deck 1 sounds in slot 2.
    ASSERT_EQ(fx.player.Slot(2).Status, csActive);
    // The window from 4 to 5 seconds leaves room for the paced output to move on between PlayDeck
    // and the reading.
    EXPECT_GE(fx.sound.GetPosition(1), 4);
    EXPECT_LE(fx.sound.GetPosition(1), 5);
    EXPECT_EQ(fx.sound.GetFrequency(1), 44100);
    // The tolerance of 2 lets the bitrate read back differ slightly from the 128 kbit/s given to
    // the encoder.
    EXPECT_NEAR(fx.sound.GetBitrate(1), 128, 2);

    // PauseDeck toggles: this call pauses, and the second call below resumes, as the slot status
    // checks show.
    fx.sound.PauseDeck(1);
    ASSERT_EQ(fx.player.Slot(2).Status, csPaused);
    const qint64 pausedAt = fx.sound.GetPosition(1);
    EXPECT_GE(pausedAt, 4) << "a paused deck keeps its place";
    // A seek made while paused reads back at once, and the position stays under 2 after resuming,
    // so resuming does not lose the seek.
    fx.sound.Seek(1, 1);
    EXPECT_EQ(fx.sound.GetPosition(1), 1);
    fx.sound.PauseDeck(1);
    ASSERT_EQ(fx.player.Slot(2).Status, csActive);
    EXPECT_LE(fx.sound.GetPosition(1), 2);

    fx.sound.SetDeckVolume(1, 40);
    EXPECT_EQ(fx.sound.DeckVolume(1), 40);
    // StopDeck empties the deck and resets its position; the recorded states begin and end with
    // deck 1 Ready, so a stop ends in Ready, not Finished.
    fx.sound.StopDeck(1);
    EXPECT_TRUE(fx.sound.DeckIsEmpty(1));
    EXPECT_EQ(fx.sound.GetPosition(1), 0);
    ASSERT_FALSE(fx.states.isEmpty());
    EXPECT_EQ(fx.states.first(), qMakePair(1, DeckState::Ready));
    EXPECT_EQ(fx.states.last(), qMakePair(1, DeckState::Ready));
    // The last channel is slot 2, the one deck 1 was played in.
    EXPECT_EQ(fx.sound.LastChannel(), 2);
}

TEST(DeckEffects, LampsAndBarsReachTheSlotAtOnce)
{
    BassFixture fx;
    ASSERT_TRUE(fx.sound.OpenDeck(0, fx.dir.write("tone.mp3", toneMp3(2.0))));
    // The callback returns 1, the slot deck 0 was opened in, and every effect check below reads
    // Slot(1).
    DeckEffects effects(fx.player, [] { return 1; });
    // Effects is a bit set with one bit for each effect kind.
    const auto hasEffect = [&](TBassEffectKind kind) { return bool(fx.player.Slot(1).Effects & (1u << kind)); };
    // Writes the band into the first word of the shared EffectParamBlock before GetEffectParams,
    // then returns a copy of the filled block; the equaliser checks choose their band this way.
    const auto params = [&](TBassEffectKind kind, int band = 0) {
        fx.player.EffectParamBlock.Words[0] = band;
        EXPECT_TRUE(fx.player.GetEffectParams(1, kind));
        return fx.player.EffectParamBlock;
    };

    // Bars moved with the lamp off change nothing yet.
    effects.SetBars(DeckEffects::Echo, 3, 50);
    EXPECT_FALSE(hasEffect(efEcho));
    effects.SetLamp(DeckEffects::Echo, true);
    ASSERT_TRUE(hasEffect(efEcho));
    // Echo bars 3 and 50 give a level of 0.3 (the first bar over ten) and a word of 5000 (the
    // second bar times 100); bars 8 and 128 below scale the same way to 0.8 and 12800.
    EXPECT_FLOAT_EQ(params(efEcho).FloatAt(0), 0.3f);
    EXPECT_EQ(params(efEcho).Words[1], 5000);
    effects.SetBars(DeckEffects::Echo, 8, 128);
    EXPECT_FLOAT_EQ(params(efEcho).FloatAt(0), 0.8f) << "a moved bar reaches the effect at once";
    EXPECT_EQ(params(efEcho).Words[1], 12800);

    effects.SetLamp(DeckEffects::Flanger, true);
    effects.SetBars(DeckEffects::Flanger, 7, 4);
    // Flanger bars 7 and 4 give 0.7 (over ten) and 0.004 (over a thousand).
    EXPECT_FLOAT_EQ(params(efFlanger).FloatAt(0), 0.7f);
    EXPECT_FLOAT_EQ(params(efFlanger).FloatAt(1), 0.004f);
    effects.SetLamp(DeckEffects::Reverb, true);
    EXPECT_FLOAT_EQ(params(efReverb).FloatAt(0), 0.5f) << "the pop-up's start values";
    // Reverb is switched on without bars, so these values come from the start values alone.
    EXPECT_EQ(params(efReverb).Words[1], 7000);

    // Tempo: the bar counts only with the lamp on; the lamp off resets it.
    effects.SetTempoBar(12);
    // A bar of 12 counts for nothing while the lamp is off and becomes 12 once it is on; a bar of
    // 45 applies as 30, so the applied tempo is capped there.
    EXPECT_EQ(effects.AppliedTempo(), 0);
    effects.SetLamp(DeckEffects::Tempo, true);
    EXPECT_EQ(effects.AppliedTempo(), 12);
    effects.SetTempoBar(45);
    EXPECT_EQ(effects.AppliedTempo(), 30);
    effects.SetLamp(DeckEffects::Tempo, false);
    EXPECT_EQ(effects.TempoBar(), 0);
    EXPECT_EQ(effects.AppliedTempo(), 0);

    // The equaliser: five bands; the 1000 Hz bar moves band 2 only.
    effects.SetLamp(DeckEffects::Equalizer, true);
    // One effect object for each of the five bands.
    ASSERT_EQ(fx.player.Slot(1).EffectObjects[efEqualizer].size(), 5u);
    effects.SetEqualizerBar(2, 9);
    // Each band's block holds its centre frequency at float 4, 2.5 at float 2 and its gain at
    // float 5; only band 2 carries the gain of 9.
    for (int band = 0; band < 5; ++band) {
        const TBassEffectParams block = params(efEqualizer, band);
        EXPECT_FLOAT_EQ(block.FloatAt(4), DeckEffects::Centres[size_t(band)]);
        EXPECT_FLOAT_EQ(block.FloatAt(2), 2.5f);
        EXPECT_FLOAT_EQ(block.FloatAt(5), band == 2 ? 9.0f : 0.0f) << band;
    }
    EXPECT_EQ(DeckEffects::BandHint(2, 9), "1000 Hz = 9 db");

    // A new song: echo, flanger and reverb off, the equaliser built anew
    // with its gains (not twice), tempo 0.
    effects.SetLamp(DeckEffects::Tempo, true);
    // Tempo is left on at -10 so the check below shows NewSong resetting it.
    effects.SetTempoBar(-10);
    ASSERT_TRUE(fx.sound.OpenDeck(0, fx.dir.file("tone.mp3")));
    effects.NewSong();
    for (auto kind : {efEcho, efFlanger, efReverb})
        EXPECT_FALSE(hasEffect(kind)) << int(kind);
    EXPECT_FALSE(effects.Lamp(DeckEffects::Echo));
    EXPECT_TRUE(effects.Lamp(DeckEffects::Equalizer));
    // Still five objects after NewSong, so the equaliser was not added a second time, and band 2
    // gets its gain of 9 again.
    ASSERT_EQ(fx.player.Slot(1).EffectObjects[efEqualizer].size(), 5u);
    EXPECT_FLOAT_EQ(params(efEqualizer, 2).FloatAt(5), 9.0f);
    EXPECT_EQ(effects.TempoBar(), 0);
    EXPECT_EQ(effects.AppliedTempo(), 0);
    effects.SetLamp(DeckEffects::Equalizer, false);
    // Switching the lamp off removes the equaliser from the slot.
    EXPECT_FALSE(hasEffect(efEqualizer));
}

TEST(DeckEffects, Hints)
{
    // Level and WetDry divide the bar by ten and show one decimal, so 10 gives 1.0; Delay, Speed
    // and tempo show the number as it is, and BandHint names the band's centre frequency.
    EXPECT_EQ(DeckEffects::LevelHint(5), "Level = 0.5");
    EXPECT_EQ(DeckEffects::DelayHint(70), "Delay = 70");
    EXPECT_EQ(DeckEffects::WetDryHint(10), "WetDry = 1.0");
    EXPECT_EQ(DeckEffects::SpeedHint(2), "Speed = 2");
    EXPECT_EQ(DeckEffects::TempoHint(-12), "-12 %");
    EXPECT_EQ(DeckEffects::BandHint(0, -15), "63 Hz = -15 db");
    EXPECT_EQ(DeckEffects::BandHint(4, 0), "16000 Hz = 0 db");
}
