/*
 * Runs the five effects on whatever slot m_slot() names at the moment of each call, so a change of
 * deck needs no rewiring. Lamps, bars, tempo and equaliser gains are kept here whether or not an
 * effect is on. SendParams and ApplyTempo send them when the lamp is on, so bars moved while a
 * lamp is off take effect when it is switched on. NewSong resets the per-song effects in a fixed
 * order: equaliser, tempo, then echo, flanger and reverb.
 */
#include "playback/DeckEffects.h"

#include <utility>

namespace wc {

DeckEffects::DeckEffects(TQSBASSPlayer &player, std::function<int()> slot)
    : m_player(player)
    , m_slot(std::move(slot))
{
}

// Only Echo, Flanger, Reverb and Equalizer are mapped and used by callers; tempo goes through
// SetTempo instead.
TBassEffectKind DeckEffects::KindOf(Effect effect)
{
    switch (effect) {
    case Echo: return efEcho;
    case Flanger: return efFlanger;
    case Reverb: return efReverb;
    default: return efEqualizer;
    }
}

// One decimal of a tenth of the bar, e.g. bar 5 gives "Level = 0.5".
QString DeckEffects::LevelHint(int bar) { return QString::asprintf("Level = %1.1f", bar / 10.0); }
QString DeckEffects::DelayHint(int bar) { return QString::asprintf("Delay = %d", bar); }
QString DeckEffects::WetDryHint(int bar) { return QString::asprintf("WetDry = %1.1f", bar / 10.0); }
QString DeckEffects::SpeedHint(int bar) { return QString::asprintf("Speed = %d", bar); }
QString DeckEffects::TempoHint(int bar) { return QString::number(bar) + QStringLiteral(" %"); }
QString DeckEffects::BandHint(int band, int gain)
{
    // The band is clamped to 0..4 before indexing Centres, e.g. band 2, gain 3 gives "1000 Hz = 3
    // db".
    return QString::asprintf("%1.0f Hz = %d db", double(Centres[size_t(qBound(0, band, 4))]), gain);
}

DeckEffects::Pair DeckEffects::Bars(Effect effect) const
{
    return effect <= Reverb ? m_bars[size_t(effect)] : Pair {0, 0};
}

void DeckEffects::SetLamp(Effect effect, bool on)
{
    if (effect < 0 || effect >= EffectCount)
        return;
    m_lamps[size_t(effect)] = on;
    const int slot = m_slot();
    switch (effect) {
    case Echo:
    case Flanger:
    case Reverb:
        if (on) {
            // The slot's Effects holds one bit per effect kind; the effect is added only when its
            // bit is clear, so switching a lamp on twice does not stack a second instance.
            if (!(m_player.Slot(slot).Effects & (1u << KindOf(effect))))
                m_player.AddEffect(slot, KindOf(effect));
            // Sends the current bars right away, since the lamp is now on and SendParams would
            // otherwise skip.
            SendParams(effect);
        } else {
            m_player.RemoveEffect(slot, KindOf(effect));
        }
        break;
    case Tempo:
        // Switching tempo off also forgets the bar, so it comes back on at 0 %.
        if (!on)
            m_tempo = 0;
        ApplyTempo();
        break;
    case Equalizer:
        if (on)
            BuildEqualizer();
        else
            m_player.RemoveEffect(slot, efEqualizer);
        break;
    case EffectCount: break;
    }
}

void DeckEffects::SetBars(Effect effect, int first, int second)
{
    // Tempo and equaliser have their own setters; only the three bar pairs are stored here.
    if (effect > Reverb)
        return;
    if (effect == Flanger)
        m_bars[size_t(effect)] = {qBound(0, first, 10), qBound(0, second, 4)};
    else
        m_bars[size_t(effect)] = {qBound(0, first, 10), qBound(12, second, 128)};
    SendParams(effect);
}

void DeckEffects::SendParams(Effect effect)
{
    // With the lamp off the bars are only stored; SetLamp sends them when it switches the effect
    // on.
    if (!Lamp(effect))
        return;
    const Pair bars = m_bars[size_t(effect)];
    TBassEffectParams &block = m_player.EffectParams(KindOf(effect));
    // Parameter 0 is the bar in tenths, e.g. level 5 is sent as 0.5.
    block.SetFloat(0, float(bars.first) / 10.0f);
    if (effect == Flanger)
        block.SetFloat(1, float(bars.second) / 1000.0f);
    else
        block.Words[1] = bars.second * 100;
    m_player.SetEffectParams(m_slot(), KindOf(effect));
}

void DeckEffects::SetTempoBar(int percent)
{
    m_tempo = qBound(-30, percent, 30);
    ApplyTempo();
}

void DeckEffects::ApplyTempo()
{
    m_appliedTempo = Lamp(Tempo) ? m_tempo : 0;
    m_player.SetTempo(m_slot(), m_appliedTempo);
}

void DeckEffects::SetEqualizerBar(int band, int gain)
{
    if (band < 0 || band > 4)
        return;
    // The gain is kept even with the equaliser off, so BuildEqualizer applies it later.
    m_gains[size_t(band)] = qBound(-15, gain, 15);
    if (Lamp(Equalizer))
        m_player.SetEqualizerGain(m_slot(), band, float(m_gains[size_t(band)]));
}

void DeckEffects::BuildEqualizer()
{
    const int slot = m_slot();
    // Removing first keeps a rebuild from leaving two equalisers on the slot.
    m_player.RemoveEffect(slot, efEqualizer);
    m_player.SetupEqualizer(slot, QList<float>(Centres.begin(), Centres.end()), Bandwidth);
    for (int band = 0; band < 5; ++band)
        m_player.SetEqualizerGain(slot, band, float(m_gains[size_t(band)]));
}

void DeckEffects::NewSong()
{
    // The equaliser is rebuilt on the new song, keeping its gains; tempo and the other three
    // effects are cleared.
    if (Lamp(Equalizer))
        BuildEqualizer();
    m_tempo = 0;
    ApplyTempo();
    for (Effect effect : {Echo, Flanger, Reverb})
        SetLamp(effect, false);
}

} // namespace wc
