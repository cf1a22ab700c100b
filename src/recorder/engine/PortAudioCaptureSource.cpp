/*
 * Captures from one PortAudio input. Start opens and starts a blocking float32 stream at the
 * card's high input latency, and a thread then reads fixed periods and hands each to the callback
 * until Stop or a failure. Stop must join that thread before it stops and closes the stream the
 * thread reads from, and the destructor calls Stop.
 */
#include "recorder/engine/PortAudioCaptureSource.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/PortAudioLibrary.h"
#include "recorder/engine/PortAudioSystem.h"

#include <vector>

namespace wc::engine {

PortAudioCaptureSource::PortAudioCaptureSource(int paIndex, QString name)
    : m_paIndex(paIndex)
    , m_name(std::move(name))
{
}

PortAudioCaptureSource::~PortAudioCaptureSource() { Stop(); }

bool PortAudioCaptureSource::Start(int sampleRate, int channels, int periodMs, Callback callback)
{
    // Starting a running source first tears down the old thread and stream, so that only one
    // reader exists at a time.
    Stop();
    if (!EnsurePortAudio()) {
        SetLastError(EngineError::Init, QStringLiteral("PortAudio did not start"));
        return false;
    }
    const PaDeviceInfo *info = pa::Pa_GetDeviceInfo(m_paIndex);
    if (!info || info->maxInputChannels <= 0) {
        SetLastError(EngineError::Device, QStringLiteral("%1 is no input").arg(m_name));
        return false;
    }
    PaStreamParameters params {};
    params.device = m_paIndex;
    params.channelCount = channels;
    params.sampleFormat = paFloat32;
    params.suggestedLatency = info->defaultHighInputLatency;
    PaStream *stream = nullptr;
    PaError err = pa::Pa_OpenStream(
        &stream, &params, nullptr, sampleRate, paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr);
    if (err == paNoError) {
        err = pa::Pa_StartStream(stream);
        // A stream that opened but would not start is closed here, because m_stream is not yet set
        // and Stop would not close it.
        if (err != paNoError)
            pa::Pa_CloseStream(stream);
    }
    if (err != paNoError) {
        SetLastError(
            EngineError::Device, QStringLiteral("%1: %2").arg(m_name, QString::fromUtf8(pa::Pa_GetErrorText(err))));
        return false;
    }
    m_stream = stream;
    m_stop = false;
    // For example, 48000 Hz and 20 ms give 960 frames; a periodMs below 1 counts as 1, and the
    // result is at least one frame.
    const int periodFrames = qMax(1, sampleRate * qMax(1, periodMs) / 1000);
    m_thread = std::thread([this, stream, channels, periodFrames, callback = std::move(callback)] {
        std::vector<float> buffer(size_t(periodFrames) * channels);
        while (!m_stop.load()) {
            const PaError readErr = pa::Pa_ReadStream(stream, buffer.data(), periodFrames);
            // An overflow lost some input, but what we got is still good.
            if (readErr != paNoError && readErr != paInputOverflowed)
                break;
            // A false return from the callback ends the reading, but the stream stays open until
            // Stop.
            if (!callback(buffer.data(), periodFrames))
                break;
        }
    });
    return true;
}

void PortAudioCaptureSource::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream) {
        pa::Pa_StopStream(m_stream);
        pa::Pa_CloseStream(m_stream);
        m_stream = nullptr;
    }
}

} // namespace wc::engine
