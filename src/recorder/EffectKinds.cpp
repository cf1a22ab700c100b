/*
 * Maps the player's numeric effect kinds to engine DSP classes, and moves their six-word parameter
 * blocks in and out. CreateEffect builds the DSP for a kind. ApplyEffectParams and
 * ReadEffectParams use dynamic_cast to check that the given DSP really is the class for that kind
 * before they touch its parameters. Kinds outside 0..3 give null or false.
 */
#include "recorder/EffectKinds.h"

#include "recorder/engine/Effects.h"

#include <algorithm>

namespace wc {

namespace {

engine::EffectParamBlock toBlock(const std::array<qint32, 6> &words)
{
    engine::EffectParamBlock block;
    // Copies the six words into the block's word array.
    std::copy(words.begin(), words.end(), block.words);
    return block;
}

void fromBlock(const engine::EffectParamBlock &block, std::array<qint32, 6> &words)
{
    std::copy(std::begin(block.words), std::end(block.words), words.begin());
}

template<typename Dsp> bool apply(engine::IDsp &dsp, const std::array<qint32, 6> &words)
{
    // A DSP of another class than the kind names fails the cast, so parameters meant for one
    // effect are never written into another.
    auto *typed = dynamic_cast<Dsp *>(&dsp);
    if (!typed)
        return false;
    typed->SetParams(toBlock(words));
    return true;
}

template<typename Dsp> bool read(const engine::IDsp &dsp, std::array<qint32, 6> &words)
{
    const auto *typed = dynamic_cast<const Dsp *>(&dsp);
    if (!typed)
        return false;
    fromBlock(typed->ParamBlock(), words);
    return true;
}

} // namespace

std::shared_ptr<engine::IDsp> CreateEffect(int kind)
{
    switch (kind) {
    case 0: return std::make_shared<engine::EqualizerDsp>();
    case 1: return std::make_shared<engine::FlangerDsp>();
    case 2: return std::make_shared<engine::EchoDsp>();
    case 3: return std::make_shared<engine::ReverbDsp>();
    // An unknown kind gives null, so callers must check before using the effect.
    default: return nullptr;
    }
}

bool ApplyEffectParams(engine::IDsp &dsp, int kind, const std::array<qint32, 6> &words)
{
    switch (kind) {
    case 0: return apply<engine::EqualizerDsp>(dsp, words);
    case 1: return apply<engine::FlangerDsp>(dsp, words);
    case 2: return apply<engine::EchoDsp>(dsp, words);
    case 3: return apply<engine::ReverbDsp>(dsp, words);
    // False means the kind is unknown or the DSP is of a different class; in both cases nothing is
    // changed.
    default: return false;
    }
}

bool ReadEffectParams(const engine::IDsp &dsp, int kind, std::array<qint32, 6> &words)
{
    switch (kind) {
    case 0: return read<engine::EqualizerDsp>(dsp, words);
    case 1: return read<engine::FlangerDsp>(dsp, words);
    case 2: return read<engine::EchoDsp>(dsp, words);
    case 3: return read<engine::ReverbDsp>(dsp, words);
    // On false, words keeps whatever it held before the call.
    default: return false;
    }
}

} // namespace wc
