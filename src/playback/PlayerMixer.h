#pragma once

#include "recorder/Mixer.h"

#include <optional>

namespace wc {

// The effects player's volume bar over the sound card's mixer: what the bar
// shows and what moving it does, without the bar. The mixer is borrowed and
// must outlive this object. User-interface thread only; every call is a few
// mixer ioctls at most and does not block beyond them.
class PlayerMixer {
public:
    // The bar's range is the mixer's, 0..MaxVolume.
    static constexpr int MaxVolume = TAudioMixer::MaxVolume;

    explicit PlayerMixer(TAudioMixer &mixer);

    // Follows the player to its output device (the player's numbering, 0
    // being its "No sound"; the mixer maps it to the card behind it). Every
    // line of the card goes to full volume on both sides, each keeping its
    // mute state, so the bar, which drives the master, is the only volume
    // between the song and the speakers. Returns the master's left volume,
    // the value the bar takes.
    int SyncMixer(int device);

    // The bar moved: the master line, left and right, to `volume` (clamped
    // to the bar's range); its mute state stays.
    void SetVolume(int volume);

    // The master's left volume, the value the bar shows.
    int Volume() const;

    // Asks the mixer whether another program moved it; the bar's new value
    // when the master's left volume now differs from `shown`, else empty.
    std::optional<int> PollVolume(int shown);

private:
    TAudioMixer &m_mixer;
};

} // namespace wc
