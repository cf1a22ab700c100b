#pragma once

#include "recorder/Mixer.h"

#include <algorithm>
#include <map>
#include <utility>

namespace wc::test {

// A card with the lines a test gives it; counts what is asked of it. Like a
// real card it quantises volumes (to `step`), so the value read back is the
// card's, not necessarily the one written.
class FakeMixer final : public TAudioMixer {
public:
    std::map<MixerLine, MixerLineState> lines;
    int step = 1;
    int device = -1;
    int deviceCalls = 0;
    bool moved = false;
    int polls = 0;

    int MasterLeft() const override { return lines.count(MixerLine::Master) ? lines.at(MixerLine::Master).left : 0; }
    int MasterRight() const override { return lines.count(MixerLine::Master) ? lines.at(MixerLine::Master).right : 0; }
    void SetMasterVolume(int left, int right) override { SetLineVolume(MixerLine::Master, left, right); }
    void SetDevice(int value) override
    {
        device = value;
        ++deviceCalls;
    }
    bool Poll() override
    {
        ++polls;
        return std::exchange(moved, false);
    }

    std::vector<MixerLine> Lines() const override
    {
        std::vector<MixerLine> result;
        for (const auto &[line, state] : lines)
            result.push_back(line);
        return result;
    }
    std::optional<MixerLineState> Line(MixerLine line) const override
    {
        const auto it = lines.find(line);
        return it == lines.end() ? std::nullopt : std::optional(it->second);
    }
    bool SetLineVolume(MixerLine line, int left, int right) override
    {
        const auto it = lines.find(line);
        if (it == lines.end())
            return false;
        it->second.left = Quantise(left);
        it->second.right = Quantise(right);
        return true;
    }
    bool SetLineMuted(MixerLine line, bool muted) override
    {
        const auto it = lines.find(line);
        if (it == lines.end())
            return false;
        it->second.muted = muted;
        return true;
    }

private:
    int Quantise(int volume) const { return std::clamp(volume, 0, MaxVolume) / step * step; }
};

} // namespace wc::test
