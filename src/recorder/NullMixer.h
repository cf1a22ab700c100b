#pragma once

#include "recorder/Mixer.h"

namespace wc {

// A mixer without a card: one master line that remembers the volume and
// mute state it was given, so the volume controls behave as with a card.
class TNullMixer final : public TAudioMixer {
public:
    int MasterLeft() const override { return m_master.left; }
    int MasterRight() const override { return m_master.right; }
    void SetMasterVolume(int left, int right) override;
    void SetDevice(int) override { }
    bool Poll() override { return false; }

    std::vector<MixerLine> Lines() const override { return {MixerLine::Master}; }
    std::optional<MixerLineState> Line(MixerLine line) const override;
    bool SetLineVolume(MixerLine line, int left, int right) override;
    bool SetLineMuted(MixerLine line, bool muted) override;

private:
    MixerLineState m_master {MaxVolume * 3 / 4, MaxVolume * 3 / 4, false};
};

} // namespace wc
