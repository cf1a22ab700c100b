#pragma once

#include "recorder/engine/OutputDevice.h"

namespace wc::engine {

// A sound card output through PortAudio's blocking interface: Write returns
// once the audio fits into PortAudio's buffer, which paces the channel.
class PortAudioOutputDevice final : public IOutputDevice {
public:
    PortAudioOutputDevice(int paIndex, QString name);
    ~PortAudioOutputDevice() override;
    bool Open(int sampleRate, int channels) override;
    bool Write(const float *interleaved, int frames) override;
    void Close() override;

private:
    int m_paIndex;
    QString m_name;
    void *m_stream = nullptr; // PaStream
};

} // namespace wc::engine
