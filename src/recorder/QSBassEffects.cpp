/*
 * Manages audio effects on each player slot. AddEffect creates a DSP object of a kind, attaches it
 * to the slot's channel, keeps it in the slot's list for that kind and sets the kind's bit in the
 * Effects mask; RemoveEffect detaches every object of the kind. SetEffectParams and
 * GetEffectParams apply or read the shared block for one object, which for the equaliser is picked
 * by band. Because of this, SetupEqualizer adds every band before it configures any of them.
 */
#include "recorder/QSBass.h"

#include "recorder/EffectKinds.h"
#include "recorder/engine/Channel.h"
#include "recorder/engine/EngineError.h"

#include <cstring>

// Settings reach an effect and come back from it through the one shared
// parameter block (EffectParams), so a caller fills or reads the same words
// for every kind; the equaliser, one effect per band, finds its band there.

namespace wc {

float TBassEffectParams::FloatAt(int i) const
{
    float value = 0;
    // memcpy reads the word's bits as a float without breaking aliasing rules; the caller keeps i
    // inside the block.
    std::memcpy(&value, &Words[size_t(i)], sizeof value);
    return value;
}

void TBassEffectParams::SetFloat(int i, float value) { std::memcpy(&Words[size_t(i)], &value, sizeof value); }

int TQSBASSPlayer::EffectType(TBassEffectKind kind) const
{
    // Kinds 0..6 map by position to this table's values; any other kind gives -1.
    static constexpr int types[] = {5, 3, 2, 6, 11, 4, 16};
    return kind >= 0 && kind < 7 ? types[kind] : -1;
}

// The kind is ignored, so a caller fills the block just before SetEffectParams and reads it right
// after GetEffectParams.
TBassEffectParams &TQSBASSPlayer::EffectParams(TBassEffectKind) { return EffectParamBlock; }

bool TQSBASSPlayer::AddEffect(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    // Needs the effects library loaded, a live channel and a kind in 0..6.
    if (!FXLoaded || !channel || !channel->Handle || kind < 0 || kind > 6)
        return false;
    std::shared_ptr<engine::IDsp> dsp = CreateEffect(int(kind));
    if (!dsp) {
        engine::SetLastError(engine::EngineError::Format);
        DoError();
        return false;
    }
    channel->Handle->AddDsp(int(kind), dsp);
    // Adding a kind twice keeps both objects; the equaliser relies on this, with one object per
    // band.
    channel->EffectObjects[size_t(kind)].push_back(dsp);
    // Bit n of the 8-bit mask marks kind n; for example, kind 3 sets 0x08.
    channel->Effects |= quint8(1u << kind);
    return true;
}

bool TQSBASSPlayer::RemoveEffect(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    // Unlike AddEffect, this does not require the effects library to be loaded.
    if (!channel || !channel->Handle || kind < 0 || kind > 6)
        return false;
    // Every object of the kind is detached, so all equaliser bands go at once.
    for (const auto &dsp : channel->EffectObjects[size_t(kind)])
        channel->Handle->RemoveDsp(dsp.get());
    channel->EffectObjects[size_t(kind)].clear();
    channel->Effects &= quint8(~(1u << kind));
    return true;
}

bool TQSBASSPlayer::SetEffectParams(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || kind < 0 || kind > 6 || channel->EffectObjects[size_t(kind)].empty())
        return false;
    const TBassEffectParams &block = EffectParams(kind);
    auto &objects = channel->EffectObjects[size_t(kind)];
    // The equaliser is one effect per band; the block names the band.
    const size_t index = kind == efEqualizer ? size_t(qBound(0, block.Words[0], int(objects.size()) - 1)) : 0;
    return ApplyEffectParams(*objects[index], int(kind), block.Words);
}

bool TQSBASSPlayer::GetEffectParams(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || kind < 0 || kind > 6 || channel->EffectObjects[size_t(kind)].empty())
        return false;
    TBassEffectParams &block = EffectParams(kind);
    auto &objects = channel->EffectObjects[size_t(kind)];
    const size_t index = kind == efEqualizer ? size_t(qBound(0, block.Words[0], int(objects.size()) - 1)) : 0;
    // Reads into the shared block, choosing the band the same way SetEffectParams does.
    return ReadEffectParams(*objects[index], int(kind), block.Words);
}

void TQSBASSPlayer::SetupEqualizer(int slot, const QList<float> &centres, float bandwidth)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle)
        return;
    TBassEffectParams &block = EffectParams(efEqualizer);
    // Word 1 (frequency), float 2 (bandwidth), float 3 and float 5 (the gain, starting at 0) are
    // common to all bands; only word 0 and the centre in float 4 change per band.
    block.Words[1] = ChannelFrequency(slot);
    block.SetFloat(2, bandwidth);
    block.SetFloat(3, 0);
    block.SetFloat(5, 0);
    // All bands are added first, because SetEffectParams clamps word 0 against the number of
    // objects already present.
    for (int i = 0; i < centres.size(); ++i)
        AddEffect(slot, efEqualizer);
    for (int i = 0; i < centres.size(); ++i) {
        block.Words[0] = i;
        block.SetFloat(4, centres.at(i));
        SetEffectParams(slot, efEqualizer);
    }
}

bool TQSBASSPlayer::SetEqualizerGain(int slot, int band, float gain)
{
    TBassEffectParams &block = EffectParams(efEqualizer);
    block.Words[0] = band;
    // The band is read first, so the write changes only its gain and keeps its other settings.
    if (!GetEffectParams(slot, efEqualizer))
        return false;
    // Word 0 is set again because the read refilled the block's words.
    block.Words[0] = band;
    block.SetFloat(5, gain);
    return SetEffectParams(slot, efEqualizer);
}

void TQSBASSPlayer::SetTempo(int slot, double percent)
{
    TBassChannel *channel = SlotAt(slot);
    // Without the effects library, the tempo request is dropped.
    if (FXLoaded && channel && channel->Handle)
        channel->Handle->SetTempo(percent);
}

} // namespace wc
