#include "recorder/engine/PcmFifo.h"

#include <algorithm>
#include <cstring>

namespace wc::engine {

PcmFifo::PcmFifo(int channels)
    : m_channels(size_t(std::max(1, channels)))
{
}

void PcmFifo::AppendSilence(double frames)
{
    m_silenceCarry += frames;
    const auto whole = size_t(std::max(0.0, m_silenceCarry));
    m_silenceCarry -= double(whole);
    m_samples.resize(m_samples.size() + whole * m_channels, 0.0f);
}

void PcmFifo::Clear()
{
    m_samples.clear();
    m_head = 0;
    m_silenceCarry = 0;
}

size_t PcmFifo::Take(float *out, size_t maxFrames)
{
    const size_t frames = std::min(Frames(), maxFrames);
    if (frames == 0)
        return 0;
    const size_t samples = frames * m_channels;
    std::memcpy(out, m_samples.data() + m_head, samples * sizeof(float));
    m_head += samples;
    // Keep the buffer from creeping: move the unread rest to the front once
    // most of it has been read.
    if (m_head * 2 >= m_samples.size()) {
        m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(m_head));
        m_head = 0;
    }
    return frames;
}

} // namespace wc::engine
