#pragma once

#include <functional>
#include <memory>

namespace wc {

// The sound card's master volume as the recorder panel shows it.
// Volumes are 0..65535 (left, right); user-interface thread only.
class TAudioMixer {
public:
    static constexpr int MaxVolume = 65535;

    virtual ~TAudioMixer() = default;
    virtual int MasterLeft() const = 0;
    virtual int MasterRight() const = 0;
    // Sets both sides of the master control; the mute state stays.
    virtual void SetMasterVolume(int left, int right) = 0;
    // Selects the card the mixer works on (0 = the default card).
    virtual void SetDevice(int device) = 0;
    // Asks the card whether its volume changed since the last call (another
    // program may have moved it); true when it did.
    virtual bool Poll() = 0;
};

// The ALSA mixer of the default card, or a silent stand-in that only keeps
// the value when the machine has no mixer (no sound card).
std::unique_ptr<TAudioMixer> CreateAudioMixer();

} // namespace wc
