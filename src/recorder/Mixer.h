#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wc {

// The volume lines of the sound card's playback side that the player windows
// touch. Master is the destination's own control, the one that moves all
// lines as one; the others are the sources mixed into it.
enum class MixerLine { Master, Pcm, Line, Mic, Cd };

// One line as the card reports it: volumes 0..65535 per side (a mono
// control reports the same on both) and whether its switch mutes it.
struct MixerLineState {
    int left = 0;
    int right = 0;
    bool muted = false;
};

// The sound card's mixer: its master volume (the recorder panel's slider,
// the effects player's volume bar) and the volumes of its playback lines.
// Volumes are 0..65535 (left, right); values outside are clamped. No call
// blocks for longer than a mixer ioctl; user-interface thread only.
class TAudioMixer {
public:
    static constexpr int MaxVolume = 65535;

    virtual ~TAudioMixer() = default;
    virtual int MasterLeft() const = 0;
    virtual int MasterRight() const = 0;
    // Sets both sides of the master control; the mute state stays.
    virtual void SetMasterVolume(int left, int right) = 0;
    // Selects the card in the numbering of the player's output devices,
    // whose device 0 is its own "No sound": 0 and below mean the default
    // card, n ALSA card n - 1 (the two numberings agree while every card
    // offers one output device; the player knows no better link). A card
    // without a usable mixer leaves the one in use.
    virtual void SetDevice(int device) = 0;
    // Asks the card whether its volume changed since the last call (another
    // program may have moved it); true when it did.
    virtual bool Poll() = 0;

    // The lines this card has, in the order of MixerLine; Master comes first
    // and is there whenever the mixer works at all.
    virtual std::vector<MixerLine> Lines() const = 0;
    // A line's volumes and mute state; empty when the card lacks the line.
    virtual std::optional<MixerLineState> Line(MixerLine line) const = 0;
    // Sets both sides of a line, leaving its mute switch as it is; false when
    // the card lacks the line. Master is the same control as SetMasterVolume.
    virtual bool SetLineVolume(MixerLine line, int left, int right) = 0;
    // Mutes or unmutes a line; false when the line is missing or has no
    // switch.
    virtual bool SetLineMuted(MixerLine line, bool muted) = 0;

    // Every line the card has to `volume` on both sides, each keeping its
    // mute state.
    void SetLinesVolume(int volume)
    {
        for (const MixerLine line : Lines())
            SetLineVolume(line, volume, volume);
    }
};

// The ALSA mixer of the default card, or a silent stand-in that only keeps
// the value when the machine has no mixer (no sound card).
std::unique_ptr<TAudioMixer> CreateAudioMixer();

} // namespace wc
