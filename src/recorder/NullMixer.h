#pragma once

#include "recorder/Mixer.h"

namespace wc {

// A mixer without a card: remembers the volume it was given.
class TNullMixer final : public TAudioMixer {
public:
    int MasterLeft() const override { return m_left; }
    int MasterRight() const override { return m_right; }
    void SetMasterVolume(int left, int right) override;
    void SetDevice(int) override { }
    bool Poll() override { return false; }

private:
    int m_left = MaxVolume * 3 / 4;
    int m_right = MaxVolume * 3 / 4;
};

} // namespace wc
