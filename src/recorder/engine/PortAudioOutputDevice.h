#pragma once

#include "recorder/engine/OutputDevice.h"
#include "recorder/engine/OutputLatency.h"

namespace wc::engine {

// A sound card output through PortAudio's blocking interface: Write returns
// once the audio fits into PortAudio's buffer, which paces the channel.
class PortAudioOutputDevice final : public IOutputDevice {
public:
    PortAudioOutputDevice(int paIndex, QString name, OutputLatency latency = OutputLatency::Smooth);
    ~PortAudioOutputDevice() override;
    bool Open(int sampleRate, int channels) override;
    bool Write(const float *interleaved, int frames) override;
    void Close() override;
    // The queue ahead of the ear the open stream really has, in seconds, as
    // the sound system reports it; 0 while closed. Pump thread.
    double LatencySeconds() const { return m_latencySeconds; }

private:
    int m_paIndex;
    QString m_name;
    OutputLatency m_latency;
    double m_latencySeconds = 0;
    void *m_stream = nullptr; // PaStream
};

} // namespace wc::engine
