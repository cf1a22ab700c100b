/*
 * Swallows audio without playing it: Open stores the rate and resets the count and clock, Write
 * counts frames and, when paced, sleeps until they would have played, and Close makes Write fail
 * until the next Open.
 */
#include "recorder/engine/NullOutputDevice.h"

#include "recorder/engine/EngineError.h"

#include <thread>

namespace wc::engine {

NullOutputDevice::NullOutputDevice(bool paced)
    : m_paced(paced)
{
}

bool NullOutputDevice::Open(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0) {
        SetLastError(
            EngineError::Format, QStringLiteral("bad output format %1 Hz, %2 channels").arg(sampleRate).arg(channels));
        return false;
    }
    m_sampleRate = sampleRate;
    m_framesWritten = 0;
    m_due = Clock::now();
    return true;
}

bool NullOutputDevice::Write(const float *, int frames)
{
    if (m_sampleRate <= 0) {
        SetLastError(EngineError::Init, QStringLiteral("output not open"));
        return false;
    }
    m_framesWritten += frames;
    if (!m_paced || frames <= 0)
        return true;
    const auto now = Clock::now();
    if (m_due < now)
        m_due = now;
    // Each call moves the deadline on by the audio's length; for example, 960 frames at 48000 Hz
    // add 20 ms.
    m_due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / m_sampleRate));
    std::this_thread::sleep_until(m_due);
    return true;
}

void NullOutputDevice::Close() { m_sampleRate = 0; }

} // namespace wc::engine
