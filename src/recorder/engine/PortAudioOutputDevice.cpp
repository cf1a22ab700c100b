#include "recorder/engine/PortAudioOutputDevice.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/PortAudioLibrary.h"
#include "recorder/engine/PortAudioSystem.h"

namespace wc::engine {

PortAudioOutputDevice::PortAudioOutputDevice(int paIndex, QString name, OutputLatency latency)
    : m_paIndex(paIndex)
    , m_name(std::move(name))
    , m_latency(latency)
{
}

PortAudioOutputDevice::~PortAudioOutputDevice() { Close(); }

bool PortAudioOutputDevice::Open(int sampleRate, int channels)
{
    Close();
    if (!EnsurePortAudio()) {
        SetLastError(EngineError::Init, QStringLiteral("PortAudio did not start"));
        return false;
    }
    const PaDeviceInfo *info = pa::Pa_GetDeviceInfo(m_paIndex);
    if (!info || info->maxOutputChannels < channels) {
        SetLastError(EngineError::Device, QStringLiteral("%1 cannot play %2 channels").arg(m_name).arg(channels));
        return false;
    }
    PaStreamParameters params {};
    params.device = m_paIndex;
    params.channelCount = channels;
    params.sampleFormat = paFloat32;
    // The high latency keeps playback smooth when the machine is busy; the
    // level meter lags by as much, which nobody notices at 50 ms ticks. A
    // player whose effects are turned while it plays asks for a short queue.
    params.suggestedLatency
        = SuggestedOutputLatency(m_latency, info->defaultLowOutputLatency, info->defaultHighOutputLatency);
    PaStream *stream = nullptr;
    PaError err = pa::Pa_OpenStream(
        &stream, nullptr, &params, sampleRate, paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr);
    if (err == paNoError) {
        err = pa::Pa_StartStream(stream);
        if (err != paNoError)
            pa::Pa_CloseStream(stream);
    }
    if (err != paNoError) {
        SetLastError(
            EngineError::Device, QStringLiteral("%1: %2").arg(m_name, QString::fromUtf8(pa::Pa_GetErrorText(err))));
        return false;
    }
    m_stream = stream;
    const PaStreamInfo *streamInfo = pa::Pa_GetStreamInfo(stream);
    m_latencySeconds = streamInfo ? streamInfo->outputLatency : params.suggestedLatency;
    return true;
}

bool PortAudioOutputDevice::Write(const float *interleaved, int frames)
{
    if (!m_stream) {
        SetLastError(EngineError::Init, QStringLiteral("output not open"));
        return false;
    }
    const PaError err = pa::Pa_WriteStream(m_stream, interleaved, frames);
    // An underflow only means we were late once; the audio still plays.
    if (err != paNoError && err != paOutputUnderflowed) {
        SetLastError(
            EngineError::Device, QStringLiteral("%1: %2").arg(m_name, QString::fromUtf8(pa::Pa_GetErrorText(err))));
        return false;
    }
    return true;
}

void PortAudioOutputDevice::Close()
{
    if (!m_stream)
        return;
    pa::Pa_StopStream(m_stream);
    pa::Pa_CloseStream(m_stream);
    m_stream = nullptr;
    m_latencySeconds = 0;
}

} // namespace wc::engine
