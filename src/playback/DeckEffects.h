#pragma once

#include "recorder/QSBass.h"

#include <QString>

#include <array>
#include <functional>

namespace wc {

// The five effects of the effects player on the slot of its current deck:
// a lamp per effect switches it, the pop-ups' bars set its parameters, and
// each change reaches the player at once. Bars keep the pop-ups' ranges:
// echo and reverb level 0..10 and delay 12..128, flanger wet/dry 0..10 and
// speed 0..4, tempo -30..30 %, equaliser bands -15..15 dB at 63 Hz to 16 kHz.
//
// User-interface thread only; every call returns at once (the engine's
// effects take new parameters while they play).
class DeckEffects {
public:
    enum Effect { Echo, Flanger, Reverb, Tempo, Equalizer, EffectCount };
    static constexpr std::array<float, 5> Centres {63.0f, 250.0f, 1000.0f, 4000.0f, 16000.0f};
    static constexpr float Bandwidth = 2.5f;

    // slot() names the current deck's slot each time it is asked.
    DeckEffects(TQSBASSPlayer &player, std::function<int()> slot);

    bool Lamp(Effect effect) const { return m_lamps[size_t(effect)]; }
    void SetLamp(Effect effect, bool on);

    struct Pair {
        int first;
        int second;
    };
    // Echo and reverb: level, delay; flanger: wet/dry, speed.
    Pair Bars(Effect effect) const;
    void SetBars(Effect effect, int first, int second);
    int TempoBar() const { return m_tempo; }
    void SetTempoBar(int percent);
    // Band 0..4 (the pop-up's bar with tag band + 1).
    int EqualizerBar(int band) const { return m_gains[size_t(qBound(0, band, 4))]; }
    void SetEqualizerBar(int band, int gain);
    // The tempo the player was last given (0 with the lamp off).
    double AppliedTempo() const { return m_appliedTempo; }

    // A new song on the slot: echo, flanger and reverb off, tempo 0, and the
    // equaliser, when on, built anew on the slot with its bars' gains.
    void NewSong();

    // The pop-ups' hints.
    static QString LevelHint(int bar);           // "Level = 0.5"
    static QString DelayHint(int bar);           // "Delay = 70"
    static QString WetDryHint(int bar);          // "WetDry = 0.5"
    static QString SpeedHint(int bar);           // "Speed = 2"
    static QString TempoHint(int bar);           // "12 %"
    static QString BandHint(int band, int gain); // "1000 Hz = 3 db"

private:
    void SendParams(Effect effect);
    void ApplyTempo();
    void BuildEqualizer();
    static TBassEffectKind KindOf(Effect effect);

    TQSBASSPlayer &m_player;
    std::function<int()> m_slot;
    std::array<bool, EffectCount> m_lamps {};
    std::array<Pair, 3> m_bars {Pair {5, 70}, Pair {5, 2}, Pair {5, 70}};
    int m_tempo = 0;
    std::array<int, 5> m_gains {};
    double m_appliedTempo = 0;
};

} // namespace wc
