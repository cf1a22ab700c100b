/*
 * Drives the volume bar's master line through the borrowed mixer. SyncMixer selects the card and
 * raises its lines, SetVolume writes both sides, and PollVolume reports changes made from outside.
 */
#include "playback/PlayerMixer.h"

#include <QtGlobal>

namespace wc {

PlayerMixer::PlayerMixer(TAudioMixer &mixer)
    : m_mixer(mixer)
{
}

int PlayerMixer::SyncMixer(int device)
{
    m_mixer.SetDevice(device);
    m_mixer.SetLinesVolume(MaxVolume);
    return Volume();
}

void PlayerMixer::SetVolume(int volume)
{
    volume = qBound(0, volume, MaxVolume);
    m_mixer.SetMasterVolume(volume, volume);
}

int PlayerMixer::Volume() const { return m_mixer.MasterLeft(); }

std::optional<int> PlayerMixer::PollVolume(int shown)
{
    if (!m_mixer.Poll())
        return std::nullopt;
    const int volume = Volume();
    // The value equals what the bar shows, so there is nothing to update.
    if (volume == shown)
        return std::nullopt;
    return volume;
}

} // namespace wc
