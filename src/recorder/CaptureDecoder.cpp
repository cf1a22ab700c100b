/*
 * Turns a sound-card capture source into an IDecoder that a channel can pull from. The capture
 * thread calls Captured once per period: it measures the peaks, appends the samples to a shared
 * queue under m_lock, and signals m_ready. The pump thread blocks in Read until samples arrive or
 * Abort is called. Start must be called to begin delivery, and the destructor aborts before it
 * stops the source.
 */
#include "recorder/CaptureDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace wc {

namespace {
// Longest wait for the next period before the pump looks again.
constexpr std::chrono::milliseconds kWait {200};
// Queued audio beyond this is dropped: the consumer has stalled.
constexpr size_t kMaxQueuedSeconds = 10;
} // namespace

CaptureDecoder::CaptureDecoder(
    std::unique_ptr<engine::ICaptureSource> source, int sampleRate, int channels, int periodMs, PeriodCallback period)
    : m_source(std::move(source))
    , m_sampleRate(sampleRate)
    , m_channels(channels)
    , m_periodMs(periodMs)
    , m_period(std::move(period))
{
}

CaptureDecoder::~CaptureDecoder()
{
    // Abort comes first so a blocked Read wakes up and any late Captured call refuses its samples.
    // Only then is the source stopped.
    Abort();
    if (m_source)
        m_source->Stop();
}

bool CaptureDecoder::Start()
{
    // The callback captures this, so the source must stop before the object goes away, which the
    // destructor ensures.
    return m_source && m_source->Start(m_sampleRate, m_channels, m_periodMs, [this](const float *samples, int frames) {
        return Captured(samples, frames);
    });
}

bool CaptureDecoder::Captured(const float *samples, int frames)
{
    float peak[2] = {0, 0};
    // Channel 0 feeds the left peak and every channel from 1 upwards feeds the right one. A mono
    // input copies left to right below.
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < m_channels; ++c) {
            const float v = std::fabs(samples[f * m_channels + c]);
            peak[std::min(c, 1)] = std::max(peak[std::min(c, 1)], v);
        }
    }
    if (m_channels == 1)
        peak[1] = peak[0];
    {
        std::lock_guard locker(m_lock);
        if (m_aborted)
            return false;
        m_queue.insert(m_queue.end(), samples, samples + size_t(frames) * size_t(m_channels));
        // At 44100 Hz stereo the limit is 10 * 44100 * 2 = 882000 floats. The limit is a whole
        // number of frames, so dropping the oldest excess keeps frames aligned.
        const size_t limit = kMaxQueuedSeconds * size_t(m_sampleRate) * size_t(m_channels);
        if (m_queue.size() > limit)
            m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(m_queue.size() - limit));
        m_ready.notify_all();
    }
    if (m_period)
        m_period(int(std::lround(std::min(1.0f, peak[0]) * 32768)), int(std::lround(std::min(1.0f, peak[1]) * 32768)));
    return true;
}

int CaptureDecoder::Read(float *out, int maxFrames)
{
    std::unique_lock locker(m_lock);
    // The timed wait rechecks the condition every 200 ms, so a missed notify cannot block the pump
    // forever.
    while (m_queue.empty() && !m_aborted)
        m_ready.wait_for(locker, kWait);
    // After Abort, Read returns 0 even when samples are still queued.
    if (m_aborted)
        return 0;
    // Only whole frames are copied. Asking for 1024 frames with 300 stereo frames queued copies
    // 600 floats and returns 300.
    const size_t frames = std::min(size_t(maxFrames), m_queue.size() / size_t(m_channels));
    const size_t count = frames * size_t(m_channels);
    std::copy(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(count), out);
    m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(count));
    // The count is atomic because PositionSeconds may read it from another thread without the
    // lock.
    m_framesRead += qint64(frames);
    return int(frames);
}

double CaptureDecoder::PositionSeconds() const { return double(m_framesRead.load()) / m_sampleRate; }

void CaptureDecoder::Abort()
{
    std::lock_guard locker(m_lock);
    m_aborted = true;
    m_ready.notify_all();
}

} // namespace wc
