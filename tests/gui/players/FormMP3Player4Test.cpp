// The effects player through the "No sound" device: transport, levels,
// volume, effect lamps and pop-ups, and what the effects do to a song.
#include "gui/players/FormMP3Player4.h"
#include "gui/players/FBVUMeter.h"
#include "gui/players/FormMP3Player4_Settings.h"
#include "gui/players/PlayerWindowKit.h"
#include "gui/players/bsPopupFormUser.h"
#include "metadata/ID3v2.h"
#include "recorder/NullMixer.h"
#include "recorder/engine/Channel.h"
#include "recorder/engine/EngineTestKit.h"
#include "support/Wait.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::WaitUntil;

namespace {

// Each test gets a fresh TFormMP3Player4 built on a TNullMixer, with output device 0 selected.
class EffectsPlayerTest : public test::PlayerWindowTest {
protected:
    void SetUp() override
    {
        test::PlayerWindowTest::SetUp();
        auto mixer = std::make_unique<TNullMixer>();
        // The raw pointer is kept before the mixer is moved into the window, so tests can read the
        // master volume. It is valid only while the window lives.
        mixerPtr = mixer.get();
        window = std::make_unique<TFormMP3Player4>(nullptr, std::move(mixer));
        window->Player().SelectOutputDevice(0);
    }
    void TearDown() override
    {
        // The window is destroyed first, before the base fixture's own teardown runs.
        window.reset();
        test::PlayerWindowTest::TearDown();
    }
    QString text(const char *name) const
    {
        // Reads a label on deck 0; qobject_cast yields null for a control that is not a QLabel.
        return qobject_cast<QLabel *>(window->DeckControl(0, QLatin1String(name)))->text();
    }

    TNullMixer *mixerPtr = nullptr;
    std::unique_ptr<TFormMP3Player4> window;
};

} // namespace

TEST_F(EffectsPlayerTest, PlaysPausesSeeksAndStopsAndShowsLevels)
{
    QStringList events;
    // Each callback appends to events, so the final list gives the order of transport reports.
    window->OnPlay = [&](TFormMP3Player1 *) { events << "play"; };
    window->OnPause = [&](TFormMP3Player1 *) { events << "pause"; };
    window->OnStop = [&](TFormMP3Player1 *) { events << "stop"; };
    window->show();
    EXPECT_EQ(window->windowTitle(), "Bass Player");
    ASSERT_TRUE(window->PlayFile(toneSong("Tone.mp3", 12.0)));
    EXPECT_EQ(text("LabelStatus"), settings().Text("TXT_Playing"));
    EXPECT_EQ(text("SecretPanel"), "Tone");
    EXPECT_EQ(text("LabelSampleRate"), "128 KBit/s 44.1 KHz");
    EXPECT_EQ(text("LabelTime"), "00:12");
    EXPECT_TRUE(window->Action("ActionPlay")->isChecked());
    // The meter lights only while audio flows, so this waits on playback rather than a timer.
    EXPECT_TRUE(WaitUntil([&] { return window->LevelMeter()->LitCount(0) > 0; }, 5000)) << "the meter follows";
    EXPECT_TRUE(WaitUntil([&] { return text("LabelPlayTime") == "00:01"; }, 5000)) << "the clock runs";

    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(text("LabelStatus"), settings().Text("TXT_Pause"));
    EXPECT_EQ(window->Player().Slot(1).Status, csPaused);
    EXPECT_EQ(window->LevelMeter()->LitCount(0), 0) << "a paused song shows no level";
    // Right seeks while paused; the clock shows 00:06 at once, and playback resumes from there.
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(text("LabelPlayTime"), "00:06");
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(window->Player().Slot(1).Status, csActive);
    EXPECT_GE(window->Player().ChannelPosition(1), 6) << "the seek made while paused";
    // Left moves back, bringing the position to 3 seconds or less from the 6 or more reached.
    QTest::keyClick(window.get(), Qt::Key_Left);
    EXPECT_LE(window->Player().ChannelPosition(1), 3);

    window->Action("ActionStop")->trigger();
    EXPECT_EQ(window->Player().Slot(1).Status, csClose);
    EXPECT_EQ(text("SecretPanel"), "Wavecatchery.FM");
    EXPECT_EQ(text("LabelSampleRate"), "");
    // The opening PlayFile does not report; only the pause, the resume (reported as play) and the
    // stop do.
    EXPECT_EQ(events, QStringList({"pause", "play", "stop"}));
}

TEST_F(EffectsPlayerTest, VolumeBarDrivesTheMixerMaster)
{
    QSlider *bar = window->TrackBarVolume();
    EXPECT_EQ(bar->objectName(), "TrackBarVolume");
    EXPECT_EQ(bar->toolTip(), "Lautstärke einstellen");
    // The bar covers 0..65535, the mixer's master range.
    EXPECT_EQ(bar->maximum(), 65535);
    EXPECT_EQ(bar->value(), mixerPtr->MasterLeft()) << "the bar shows the master";
    // One bar value sets both master channels.
    bar->setValue(1000);
    EXPECT_EQ(mixerPtr->MasterLeft(), 1000);
    EXPECT_EQ(mixerPtr->MasterRight(), 1000);

    // The device dialog offers what it is given, the chosen one selected.
    TFormMP3Player4_Settings dialog({"Card A", "Card B"}, "Card B");
    EXPECT_EQ(dialog.ComboBoxDeviceList()->count(), 2);
    EXPECT_EQ(dialog.SelectedDevice(), "Card B");
    // With no device chosen, the dialog selects the first entry.
    TFormMP3Player4_Settings fresh({"Card A", "Card B"}, QString());
    EXPECT_EQ(fresh.SelectedDevice(), "Card A");

    // A device the machine lacks changes nothing.
    window->ChangeDevice("No such card");
    // An unknown device leaves the output device at 0 and records no choice.
    EXPECT_EQ(window->Player().OutputDevice, 0);
    EXPECT_TRUE(window->ChosenDevice().isEmpty());
}

TEST_F(EffectsPlayerTest, ReplayGainSettingScalesTheSongsVolume)
{
    const QString song = toneSong("Tagged.mp3", 4.0);
    TID3v2 tag;
    tag.LoadFromFile(song);
    // Track gain -6.02 dB halves the amplitude (10^(-6.02/20) ≈ 0.5), and album gain -12.04 dB
    // quarters it.
    tag.SetUserText("REPLAYGAIN_TRACK_GAIN", "-6.02 dB");
    tag.SetUserText("REPLAYGAIN_TRACK_PEAK", "1.000000");
    tag.SetUserText("REPLAYGAIN_ALBUM_GAIN", "-12.04 dB");
    tag.SetUserText("REPLAYGAIN_ALBUM_PEAK", "1.000000");
    ASSERT_TRUE(tag.SaveToFile(song));

    // The song's channel under each setting; a changed setting holds from
    // the next song the window opens.
    const struct {
        int mode, preamp, volume;
    } cases[] = {{0, 0, 100}, {1, 0, 50}, {2, 0, 25}, {1, 6, 100}, {2, -6, 13}, {0, 6, 100}};
    for (const auto &c : cases) {
        settings().SetReplayGain(c.mode);
        settings().SetReplayGainPreamp(c.preamp);
        // The song is opened again for each case, because a changed setting applies only from the
        // next song.
        ASSERT_TRUE(window->PlayFile(song));
        // The slot is looked up from the current deck rather than fixed, since the playing deck
        // may change between songs.
        const int slot = BassDeckSound::SlotOf(window->Decks().CurrentDeck());
        ASSERT_TRUE(window->Player().Slot(slot).Handle);
        EXPECT_EQ(window->Player().Slot(slot).Handle->Volume(), c.volume) << c.mode << " " << c.preamp;
        // The deck is stopped so the next case opens the song afresh.
        window->Decks().StopAction();
    }
}

TEST_F(EffectsPlayerTest, LampsSwitchEffectsAndPopupsSetThem)
{
    EXPECT_TRUE(window->EffectsPanel()->isVisibleTo(window.get())) << "the effects add-on is built in";
    window->show();
    ASSERT_TRUE(window->LoadSong(toneSong("a.mp3", 3.0), "A", 0, "X"));
    // Slot(1).Effects holds one bit per effect kind.
    const auto slotHas = [&](TBassEffectKind kind) { return bool(window->Player().Slot(1).Effects & (1u << kind)); };

    const std::tuple<DeckEffects::Effect, const char *, const char *> names[]
        = {{DeckEffects::Echo, "LEDEcho", "Echo an/aus"}, {DeckEffects::Flanger, "LEDFlanger", "Flanger ein/aus"},
            {DeckEffects::Reverb, "LEDReverb", "Reverb ein/aus"}, {DeckEffects::Tempo, "LEDTempo", "Tempo ein/aus"},
            {DeckEffects::Equalizer, "LEDEQ", "Equalizer ein/aus"}};
    for (const auto &[effect, name, hint] : names) {
        EXPECT_EQ(window->Lamp(effect)->objectName(), name);
        EXPECT_EQ(window->Lamp(effect)->toolTip(), QString::fromUtf8(hint));
        EXPECT_FALSE(window->Lamp(effect)->isChecked());
    }
    window->Lamp(DeckEffects::Echo)->click();
    EXPECT_TRUE(slotHas(efEcho));
    window->Lamp(DeckEffects::Equalizer)->click();
    // The equaliser uses five effect objects on the slot.
    EXPECT_EQ(window->Player().Slot(1).EffectObjects[efEqualizer].size(), 5u);

    // The pop-ups: one at a time, below their lamps.
    window->EffectButton(DeckEffects::Echo)->click();
    EXPECT_TRUE(window->Popup(DeckEffects::Echo)->isVisible());
    window->EffectButton(DeckEffects::Equalizer)->click();
    // Opening the equaliser pop-up closes the echo one and unchecks its button.
    EXPECT_FALSE(window->Popup(DeckEffects::Echo)->isVisible());
    EXPECT_FALSE(window->EffectButton(DeckEffects::Echo)->isChecked());
    TbsPopupFormUser *eq = window->Popup(DeckEffects::Equalizer);
    ASSERT_TRUE(eq->isVisible());
    EXPECT_EQ(eq->size(), QSize(140, 140));
    EXPECT_FALSE(eq->isActiveWindow()) << "the pop-up takes no focus";
    EXPECT_EQ(eq->BarAt(2)->toolTip(), "1000 Hz = 0 db");
    // Moving the bar updates its tooltip and the stored band value; other bands stay 0.
    eq->BarAt(2)->setValue(6);
    EXPECT_EQ(eq->BarAt(2)->toolTip(), "1000 Hz = 6 db");
    EXPECT_EQ(window->Effects().EqualizerBar(2), 6);
    EXPECT_EQ(window->Effects().EqualizerBar(1), 0);
    window->EffectButton(DeckEffects::Equalizer)->click();
    EXPECT_FALSE(eq->isVisible());

    // Tempo: the bar with the lamp off does nothing; the lamp off resets it.
    QSlider *tempo = window->Popup(DeckEffects::Tempo)->BarAt(0);
    tempo->setValue(12);
    EXPECT_EQ(tempo->toolTip(), "12 %");
    // With the tempo lamp off, the bar's 12 is stored but not applied.
    EXPECT_EQ(window->Effects().AppliedTempo(), 0);
    window->Lamp(DeckEffects::Tempo)->click();
    EXPECT_EQ(window->Effects().AppliedTempo(), 12);
    window->Lamp(DeckEffects::Tempo)->click();
    // Turning the lamp off again resets the bar to 0.
    EXPECT_EQ(tempo->value(), 0);

    // The echo pop-up's bars reach the effect.
    window->Popup(DeckEffects::Echo)->BarAt(0)->setValue(9);
    // The echo bar is in tenths: a value of 9 gives a level of 0.9.
    EXPECT_EQ(window->Popup(DeckEffects::Echo)->BarAt(0)->toolTip(), "Level = 0.9");
    // GetEffectParams fills EffectParamBlock with the slot's echo parameters, which are read back
    // as floats.
    window->Player().GetEffectParams(1, efEcho);
    EXPECT_FLOAT_EQ(window->Player().EffectParamBlock.FloatAt(0), 0.9f);

    // A new song: echo off, the equaliser on again with its bars.
    ASSERT_TRUE(window->LoadSong(toneSong("b.mp3", 3.0), "B", 0, "Y"));
    EXPECT_FALSE(window->Lamp(DeckEffects::Echo)->isChecked());
    EXPECT_FALSE(slotHas(efEcho));
    EXPECT_TRUE(window->Lamp(DeckEffects::Equalizer)->isChecked());
    EXPECT_EQ(window->Player().Slot(1).EffectObjects[efEqualizer].size(), 5u);
}

TEST_F(EffectsPlayerTest, EveryEffectOnKeepsTheSongAudibleAndTheTempoShortensIt)
{
    // Unpaced: the song is processed as fast as it decodes; what the engine
    // hands on after the effects is tapped by its encoder feed.
    window->Player().PacedNullOutput = false;
    const double seconds = 4.0;
    ASSERT_TRUE(window->LoadSong(toneSong("tone.mp3", seconds, 440, 0.5), "Tone", 0, "Test"));
    // Every lamp is clicked once, turning each effect on.
    for (int i = 0; i < DeckEffects::EffectCount; ++i)
        window->Lamp(DeckEffects::Effect(i))->click();
    // Tempo is set after its lamp is on, so 12 % is applied.
    window->Popup(DeckEffects::Tempo)->BarAt(0)->setValue(12);
    window->Popup(DeckEffects::Equalizer)->BarAt(0)->setValue(-6);
    for (auto kind : {efEcho, efFlanger, efReverb, efEqualizer})
        ASSERT_TRUE(window->Player().Slot(1).Effects & (1u << kind)) << int(kind);
    // The encoder writes into the fixture's directory under the name tapped.
    window->Player().RecordPath = file("");
    window->Player().RecordName = "tapped";
    // The encoder taps slot 1 after the effects, so its output is what the song sounds like.
    ASSERT_TRUE(window->Player().StartEncoder(1));
    window->Decks().PlaySong();
    ASSERT_TRUE(WaitUntil([&] { return window->Player().Slot(1).Status == csClose; }, 30000));

    const std::vector<float> pcm = wc::test::DecodeWholeFile(window->Player().EncoderOutput, 44100, 2);
    // Interleaved stereo samples, divided by 2 channels and 44100 Hz, give seconds.
    const double played = double(pcm.size()) / 2 / 44100;
    // 4 seconds at 12 % faster gives 4 / 1.12 ≈ 3.57 seconds, within 0.25.
    EXPECT_NEAR(played, seconds / 1.12, 0.25) << "12 % faster";
    // The reference is one second of the same 440 Hz stereo sine at amplitude 0.5.
    const double sourceRms = test::RmsDb(test::Sine(440, 1, 44100, 2, 0.5), 2);
    EXPECT_NEAR(test::RmsDb(pcm, 2), sourceRms, 6.0);
    // The peak stays at or below 0.01 dB, so the stacked effects do not clip.
    EXPECT_LE(test::PeakDb(pcm, 2), 0.01);
    // The pitch stays at 440 Hz within 13 Hz while the length shrinks.
    EXPECT_NEAR(test::DominantFrequency(pcm, 2, 44100), 440.0, 13.0) << "tempo without pitch change";
}

namespace {
class EnglishPlayerTest : public test::PlayerWindowTest {
protected:
    void prepareProgramDir() override
    {
        // The ini text is replaced, not appended to, so only the language line precedes the base
        // preparation.
        iniText = "[GLOBAL]\nLanguage=1\n";
        test::PlayerWindowTest::prepareProgramDir();
    }
};
} // namespace

TEST_F(EnglishPlayerTest, HintsAndCaptionsInTheChosenLanguage)
{
    TFormMP3Player4 window(nullptr, std::make_unique<TNullMixer>());
    EXPECT_EQ(window.windowTitle(), "Bass Player");
    EXPECT_EQ(window.Action("ActionPlay")->toolTip(), "Play");
    EXPECT_EQ(window.Action("ActionAutoPlay")->toolTip(), "play next song immediately (autoplay)");
    EXPECT_EQ(window.Lamp(DeckEffects::Echo)->toolTip(), "Echo on/off");
    EXPECT_EQ(qobject_cast<QLabel *>(window.DeckControl(0, "LabelStatus"))->text(), "Waiting ...");
    // The settings dialog is parented to the window.
    TFormMP3Player4_Settings dialog({"Card"}, QString(), &window);
    EXPECT_EQ(dialog.windowTitle(), "Select output-device");
    EXPECT_EQ(window.windowTitle(), "Bass Player") << "the dialog's texts stay its own";
}
