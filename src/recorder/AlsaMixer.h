#pragma once

#include "recorder/Mixer.h"

#include <memory>

namespace wc {

// The playback controls of an ALSA card, scaled to 0..65535. The master
// line is the "Master" control, else the first control with a playback
// volume; the other lines are the simple controls "PCM", "Line", "Mic"
// (else "Front Mic", "Rear Mic" or "Internal Mic") and "CD" with a playback
// volume. Capture controls ("Capture", "Mic Boost") belong to the recording
// side and are no line here: raising them would only add gain and noise to
// what is recorded.
class TAlsaMixer final : public TAudioMixer {
public:
    // Null when the card has no usable mixer control.
    static std::unique_ptr<TAlsaMixer> Open(int device);
    ~TAlsaMixer() override;

    int MasterLeft() const override;
    int MasterRight() const override;
    void SetMasterVolume(int left, int right) override;
    void SetDevice(int device) override;
    bool Poll() override;

    std::vector<MixerLine> Lines() const override;
    std::optional<MixerLineState> Line(MixerLine line) const override;
    bool SetLineVolume(MixerLine line, int left, int right) override;
    bool SetLineMuted(MixerLine line, bool muted) override;

private:
    struct Impl;
    explicit TAlsaMixer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace wc
