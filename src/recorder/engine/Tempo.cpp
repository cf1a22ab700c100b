/*
 * Wraps SoundTouch to change tempo on interleaved float audio. SetPercent clamps and applies the
 * change, and Process feeds frames to SoundTouch. Receive drains everything ready into the
 * caller's vector, with the construction-time channel count sizing each append. Flush pushes out
 * the tail only while a change is active.
 */
#include "recorder/engine/Tempo.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>

namespace wc::engine {

Tempo::Tempo(int sampleRate, int channels)
    : m_touch(std::make_unique<soundtouch::SoundTouch>())
    , m_channels(channels)
{
    m_touch->setSampleRate(uint(sampleRate));
    m_touch->setChannels(uint(channels));
}

Tempo::~Tempo() = default;

void Tempo::SetPercent(double percent)
{
    // For example, -120 becomes -95.
    percent = std::clamp(percent, -95.0, 5000.0);
    if (percent == m_percent)
        return;
    // Returning to normal speed drops what SoundTouch holds, so playback continues without its
    // delay.
    if (percent == 0.0)
        m_touch->clear();
    m_percent = percent;
    m_touch->setTempoChange(percent);
}

void Tempo::Process(const float *in, int frames, std::vector<float> &out)
{
    if (frames > 0)
        m_touch->putSamples(in, uint(frames));
    Receive(out);
}

void Tempo::Flush(std::vector<float> &out)
{
    if (!Active())
        return;
    m_touch->flush();
    Receive(out);
}

void Tempo::Clear() { m_touch->clear(); }

void Tempo::Receive(std::vector<float> &out)
{
    for (;;) {
        const uint ready = m_touch->numSamples();
        if (ready == 0)
            return;
        const size_t old = out.size();
        // The vector grows for all ready frames, then shrinks to those received; receiving none
        // ends the loop.
        out.resize(old + size_t(ready) * m_channels);
        const uint got = m_touch->receiveSamples(out.data() + old, ready);
        out.resize(old + size_t(got) * m_channels);
        if (got == 0)
            return;
    }
}

} // namespace wc::engine
