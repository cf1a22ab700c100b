#pragma once

#include "gui/players/FormMP3Player1.h"
#include "playback/BassDeckSound.h"
#include "playback/DeckEffects.h"
#include "playback/PlayerMixer.h"
#include "recorder/Mixer.h"

#include <QTimer>

#include <array>
#include <memory>

class QSlider;
class QToolButton;
class QWidget;

namespace wc {

class TFBVUMeter;
class TbsPopupFormUser;

// The effects player: the two-deck player window playing through a
// TQSBASSPlayer of its own (deck n in slot n + 1), with the sound card's
// master volume, a level meter of the current deck, the choice of the
// output device, and five effects on the current deck, each switched by a
// lamp and set in a pop-up (echo, flanger, reverb, tempo, equaliser). A
// newly opened song starts with echo, flanger and reverb off and tempo 0;
// the equaliser, when on, is built anew on it. Each song plays at its
// ReplayGain as the PLAYER settings say when the deck opens it.
//
// User-interface thread only; the player's events arrive there.
class TFormMP3Player4 : public TFormMP3Player1 {
    Q_OBJECT
public:
    // mixer: the sound card's mixer; null takes CreateAudioMixer().
    explicit TFormMP3Player4(QWidget *parent = nullptr, std::unique_ptr<TAudioMixer> mixer = nullptr);
    ~TFormMP3Player4() override;

    TQSBASSPlayer &Player() { return *m_player; }
    BassDeckSound &Sound() { return m_sound; }
    DeckEffects &Effects() { return m_effects; }
    TFBVUMeter *LevelMeter() const { return m_meter; }
    QSlider *TrackBarVolume() const { return m_volume; }
    QWidget *EffectsPanel() const { return m_effectsPanel; }
    QToolButton *Lamp(DeckEffects::Effect effect) const { return m_lamps[size_t(effect)]; }
    QToolButton *EffectButton(DeckEffects::Effect effect) const { return m_effectButtons[size_t(effect)]; }
    TbsPopupFormUser *Popup(DeckEffects::Effect effect) const { return m_popups[size_t(effect)]; }

    QStringList DeviceNames() const { return m_sound.DeviceNames(); }
    QString ChosenDevice() const { return m_sound.ChosenDevice(); }
    // Chooses an output device by name; a name the machine lacks changes
    // nothing.
    bool SelectOutputByName(const QString &name);
    // What OK in the device dialog does: the device chosen, and a song that
    // played goes on through it from where it was.
    void ChangeDevice(const QString &name);
    // The mixer follows the player's output device; the bar shows its master.
    void SyncMixer(int device);

    void InitDriver() override;
    void ShowInfo() override;
    void ShowVolume() override;

    bool OpenDeck(int deck, const QString &path) override;
    bool DeckIsEmpty(int deck) const override { return m_sound.DeckIsEmpty(deck); }
    void PlayDeck(int deck) override { m_sound.PlayDeck(deck); }
    void PauseDeck(int deck) override;
    void StopDeck(int deck) override { m_sound.StopDeck(deck); }
    qint64 GetPosition(int deck) const override { return m_sound.GetPosition(deck); }
    void Seek(int deck, qint64 seconds) override { m_sound.Seek(deck, seconds); }
    qint64 GetLength(int deck) const override { return m_sound.GetLength(deck); }
    int GetBitrate(int deck) const override { return m_sound.GetBitrate(deck); }
    int GetFrequency(int deck) const override { return m_sound.GetFrequency(deck); }
    void SetDeckVolume(int deck, int volume) override { m_sound.SetDeckVolume(deck, volume); }
    void DeckMadeCurrent(int deck) override;

private:
    void BuildVolumePanel();
    void BuildEffectsPanel();
    void BuildPopups();
    void ShowEffects();
    void EffectButtonToggled(DeckEffects::Effect effect, bool on);
    void NewSongEffects();

    TQSBASSPlayer *m_player;
    BassDeckSound m_sound;
    DeckEffects m_effects;
    std::unique_ptr<TAudioMixer> m_mixer;
    PlayerMixer m_volumeRules;
    QTimer m_mixerPoll;
    QSlider *m_volume = nullptr;
    TFBVUMeter *m_meter = nullptr;
    QWidget *m_effectsPanel = nullptr;
    std::array<QToolButton *, DeckEffects::EffectCount> m_lamps {};
    std::array<QToolButton *, DeckEffects::EffectCount> m_effectButtons {};
    std::array<TbsPopupFormUser *, DeckEffects::EffectCount> m_popups {};
};

} // namespace wc
