#pragma once

#include "recorder/Mixer.h"

#include <memory>

namespace wc {

// The master playback control of an ALSA card ("Master", else the first
// control with a playback volume), scaled to 0..65535.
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

private:
    struct Impl;
    explicit TAlsaMixer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace wc
