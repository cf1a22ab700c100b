/*
 * Stands in for a card's mixer. Its only line is Master, which keeps a clamped volume and mute
 * flag starting at three quarters of full scale. Calls for any other line report the line as
 * missing and change nothing.
 */
#include "recorder/NullMixer.h"

#include <QtGlobal>

namespace wc {

void TNullMixer::SetMasterVolume(int left, int right)
{
    m_master.left = qBound(0, left, MaxVolume);
    m_master.right = qBound(0, right, MaxVolume);
}

std::optional<MixerLineState> TNullMixer::Line(MixerLine line) const
{
    if (line != MixerLine::Master)
        return std::nullopt;
    return m_master;
}

bool TNullMixer::SetLineVolume(MixerLine line, int left, int right)
{
    if (line != MixerLine::Master)
        return false;
    SetMasterVolume(left, right);
    return true;
}

bool TNullMixer::SetLineMuted(MixerLine line, bool muted)
{
    if (line != MixerLine::Master)
        return false;
    m_master.muted = muted;
    return true;
}

} // namespace wc
