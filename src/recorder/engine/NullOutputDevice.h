#pragma once

#include "recorder/engine/OutputDevice.h"

#include <atomic>
#include <chrono>

namespace wc::engine {

// The "No sound" device: takes audio and plays nothing. Paced, it takes it at
// the speed a sound card would, so that playing, recording and level meters
// behave as with real output; unpaced, it takes everything at once, for
// decoding at full speed (tests, benchmarks, conversion).
class NullOutputDevice final : public IOutputDevice {
public:
    explicit NullOutputDevice(bool paced = true);
    bool Open(int sampleRate, int channels) override;
    bool Write(const float *interleaved, int frames) override;
    void Close() override;
    bool Audible() const override { return false; }

    // Safe from any thread.
    qint64 FramesWritten() const { return m_framesWritten.load(); }

private:
    using Clock = std::chrono::steady_clock;
    bool m_paced;
    int m_sampleRate = 0;
    std::atomic<qint64> m_framesWritten {0};
    // When the audio written so far has "played"; after a pause in writing it
    // restarts from now instead of letting the device catch up at full speed.
    Clock::time_point m_due {};
};

} // namespace wc::engine
