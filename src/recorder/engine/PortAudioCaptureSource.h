#pragma once

#include "recorder/engine/CaptureSource.h"

#include <atomic>
#include <thread>

namespace wc::engine {

// A sound card input through PortAudio's blocking interface, read on a
// thread of its own.
class PortAudioCaptureSource final : public ICaptureSource {
public:
    PortAudioCaptureSource(int paIndex, QString name);
    ~PortAudioCaptureSource() override;
    bool Start(int sampleRate, int channels, int periodMs, Callback callback) override;
    void Stop() override;

private:
    int m_paIndex;
    QString m_name;
    void *m_stream = nullptr; // PaStream
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
};

} // namespace wc::engine
