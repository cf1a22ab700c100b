#pragma once

#include "recorder/engine/CaptureSource.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wc::engine {

// A capture source that "records" a prepared signal: for tests and for
// trying line recording on a machine without an input. The signal is
// interleaved float with `channels` channels at the rate Start is given;
// a different channel count at Start is mixed down or copied up.
// Unlooped, the source sends silence once the signal is used up.
class SignalCaptureSource final : public ICaptureSource {
public:
    SignalCaptureSource(std::vector<float> signal, int channels, bool loop, bool paced = true);
    ~SignalCaptureSource() override;
    bool Start(int sampleRate, int channels, int periodMs, Callback callback) override;
    void Stop() override;

    // Periods delivered so far; safe from any thread.
    qint64 Periods() const { return m_periods.load(); }

private:
    void Run(int sampleRate, int channels, int periodFrames, Callback callback);
    void FillPeriod(float *out, int frames, int channels);

    std::vector<float> m_signal;
    int m_signalChannels;
    bool m_loop;
    bool m_paced;
    size_t m_readFrame = 0; // capture thread only
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<qint64> m_periods {0};
};

} // namespace wc::engine
