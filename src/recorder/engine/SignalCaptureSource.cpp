/*
 * Plays a stored interleaved float signal as if it were captured input, on a thread of its own.
 * Start checks the format, clears the stop flag, rewinds the read position and launches Run. Run
 * fills a period through FillPeriod and hands it to the callback, over and over. Stop sets the
 * flag under the mutex, wakes the thread and joins it. Between Start and Stop, only the capture
 * thread touches the read position.
 */
#include "recorder/engine/SignalCaptureSource.h"

#include "recorder/engine/EngineError.h"

#include <algorithm>
#include <chrono>

namespace wc::engine {

// A channel count below 1 becomes 1, so the frame arithmetic in FillPeriod never divides by zero.
SignalCaptureSource::SignalCaptureSource(std::vector<float> signal, int channels, bool loop, bool paced)
    : m_signal(std::move(signal))
    , m_signalChannels(qMax(1, channels))
    , m_loop(loop)
    , m_paced(paced)
{
}

SignalCaptureSource::~SignalCaptureSource() { Stop(); }

bool SignalCaptureSource::Start(int sampleRate, int channels, int periodMs, Callback callback)
{
    // Joins any running thread before m_readFrame is reset and a new thread starts.
    Stop();
    if (sampleRate <= 0 || channels <= 0 || periodMs <= 0 || !callback) {
        SetLastError(EngineError::Format, QStringLiteral("bad capture format"));
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }
    m_readFrame = 0;
    // For example, 48000 Hz and 20 ms give 960 frames; 100 Hz and 5 ms would give 0, which is
    // raised to 1.
    const int periodFrames = qMax(1, sampleRate * periodMs / 1000);
    m_thread = std::thread(&SignalCaptureSource::Run, this, sampleRate, channels, periodFrames, std::move(callback));
    return true;
}

void SignalCaptureSource::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SignalCaptureSource::Run(int sampleRate, int channels, int periodFrames, Callback callback)
{
    using Clock = std::chrono::steady_clock;
    std::vector<float> period(size_t(periodFrames) * channels);
    const auto periodLength
        = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(periodFrames) / sampleRate));
    // due is advanced by one period per loop, so deliveries keep a fixed cadence from Start rather
    // than drifting by the time the callback takes.
    auto due = Clock::now();
    for (;;) {
        if (m_paced) {
            // A real input delivers a period once it has been recorded.
            due += periodLength;
            std::unique_lock lock(m_mutex);
            // Returns true only once m_stop is set; a plain timeout produces the next period.
            if (m_wake.wait_until(lock, due, [this] { return m_stop; }))
                return;
        } else {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        FillPeriod(period.data(), periodFrames, channels);
        ++m_periods;
        // A false return ends the thread, but Stop is still needed to join it.
        if (!callback(period.data(), periodFrames))
            return;
    }
}

void SignalCaptureSource::FillPeriod(float *out, int frames, int channels)
{
    const size_t signalFrames = m_signal.size() / size_t(m_signalChannels);
    for (int f = 0; f < frames; ++f) {
        // Wraps only when looping and the signal is non-empty, so an empty looped signal gives
        // silence.
        if (m_readFrame >= signalFrames && m_loop && signalFrames > 0)
            m_readFrame = 0;
        float *frame = out + size_t(f) * channels;
        if (m_readFrame >= signalFrames) {
            std::fill(frame, frame + channels, 0.0f);
            continue;
        }
        const float *src = m_signal.data() + m_readFrame * size_t(m_signalChannels);
        if (channels == m_signalChannels) {
            std::copy(src, src + channels, frame);
        } else if (channels == 1) {
            float sum = 0;
            for (int c = 0; c < m_signalChannels; ++c)
                sum += src[c];
            frame[0] = sum / float(m_signalChannels);
        } else {
            // Each output channel takes the same-numbered source channel, clamped to the last one.
            // For example, stereo into four channels gives L R R R.
            for (int c = 0; c < channels; ++c)
                frame[c] = src[qMin(c, m_signalChannels - 1)];
        }
        ++m_readFrame;
    }
}

} // namespace wc::engine
