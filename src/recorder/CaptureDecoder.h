#pragma once

#include "recorder/engine/CaptureSource.h"
#include "recorder/engine/Decoder.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wc {

// Sound-card input as a decoder, so a capture slot is played, metered and
// encoded like any other channel. The capture thread hands each period to
// `period` (its peak levels, 0..32768 left and right) and queues the samples
// for the channel's pump thread.
class CaptureDecoder final : public engine::IDecoder {
public:
    using PeriodCallback = std::function<void(int left, int right)>;

    CaptureDecoder(std::unique_ptr<engine::ICaptureSource> source, int sampleRate, int channels, int periodMs,
        PeriodCallback period);
    ~CaptureDecoder() override;

    bool Start();

    int Read(float *out, int maxFrames) override;
    double LengthSeconds() const override { return -1; }
    double PositionSeconds() const override;
    bool Seek(double) override { return false; }
    qint64 TotalBytes() const override { return -1; }
    int SourceSampleRate() const override { return m_sampleRate; }
    int SourceBitRate() const override { return 0; }
    QStringList IcyHeaders() const override { return {}; }
    QString CurrentMetadata() const override { return {}; }
    void Abort() override;

private:
    bool Captured(const float *samples, int frames);

    std::unique_ptr<engine::ICaptureSource> m_source;
    int m_sampleRate;
    int m_channels;
    int m_periodMs;
    PeriodCallback m_period;
    // Standard primitives: the thread checker follows them through every path.
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<float> m_queue;
    bool m_aborted = false;
    std::atomic<qint64> m_framesRead {0};
};

} // namespace wc
