#pragma once

#include <QtGlobal>

#include <array>
#include <memory>

namespace wc {

namespace engine {
class IDsp;
}

// The effects the player's kinds stand for: equaliser (0), flanger (1),
// echo (2), reverb (3). Kinds 4 to 6 exist in the numbering but no window
// uses them; they are not built.
std::shared_ptr<engine::IDsp> CreateEffect(int kind);
// Moves the shared six-word parameter block into an effect and back.
bool ApplyEffectParams(engine::IDsp &dsp, int kind, const std::array<qint32, 6> &words);
bool ReadEffectParams(const engine::IDsp &dsp, int kind, std::array<qint32, 6> &words);

} // namespace wc
