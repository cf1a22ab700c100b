#pragma once

#include "recorder/engine/Decoder.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/OutputDevice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wc::engine {

// Notifications of a channel. ended and error run on the channel's pump
// thread, metadata on the decoder's network thread; none runs while the
// channel holds a lock of its own, so a handler may call any Channel method.
// A handler may even destroy the channel (the pump thread then finishes on
// its own), except the metadata handler, which must not.
struct ChannelSyncs {
    // The stream reached its end, or failed mid-stream (then error() comes
    // first). Once per playthrough.
    std::function<void()> ended;
    std::function<void(EngineError, QString)> error;
    // Each ICY metadata text of a network stream.
    std::function<void(const QString &)> metadata;
};

// An effect in a channel's chain. Process runs on the pump thread only.
class IDsp {
public:
    virtual ~IDsp() = default;
    virtual void Process(float *interleaved, int frames, int channels, int sampleRate) = 0;
};

// One playing channel. Its pump thread reads the decoder and sends each
// block through tempo change, the effect chain (highest priority first),
// volume and the level meter to the encoder tee and the output device.
//
// All methods are thread-safe.
class Channel {
public:
    // The decoder must have been opened for sampleRate and channels.
    Channel(std::unique_ptr<IDecoder> decoder, std::unique_ptr<IOutputDevice> output, int sampleRate, int channels,
        ChannelSyncs syncs);
    ~Channel(); // stops and joins the pump thread, stops the encoder

    // Opens the output on the first call (false with LastError Device when
    // it cannot). restart: from the beginning; a channel that has ended
    // always restarts, and fails (Handle) if its stream cannot seek.
    bool Play(bool restart);
    void Pause();
    // Stops; Play(false) goes on from the same position.
    void Stop();
    bool IsActive() const; // playing: not paused, stopped or ended

    // Peak of the last ~50 ms of audio played, after volume: low 16 bits
    // left, high 16 bits right, 0..32768. 0 when not playing.
    quint32 Level() const;
    // Whether anybody reads Level (default yes). A channel whose audio goes
    // nowhere (no sound device, no levels, no encoder, no effect, no tempo
    // change) only keeps time and stops decoding.
    void SetLevelsWanted(bool wanted);
    void SetVolume(int percent); // 0..100, linear, applied before output and encoder
    int Volume() const;
    double Length() const;   // seconds, -1 unknown
    double Position() const; // seconds of the stream read so far
    bool SetPosition(double seconds);
    int SampleRate() const;
    int Channels() const;

    void AddDsp(int priority, std::shared_ptr<IDsp> dsp);
    // Once it returns, the effect is not running and will not run again
    // (unless called from inside an effect, which may finish its block).
    void RemoveDsp(IDsp *dsp);
    // Tempo change in percent without pitch change; 0 = off.
    void SetTempo(double percent);

    // The encoder tee: starts `program` (looked up on PATH unless it is a
    // path) with `arguments` and writes every processed block to its
    // standard input as interleaved signed 16-bit PCM with the channel's
    // channel count, resampled to encoderSampleRate when that differs from
    // the channel's rate. Byte order: little-endian, or big-endian when
    // bigEndianSamples (what lame's "-x" expects on this machine); the bytes
    // must match what the command line tells the encoder.
    // False with LastError Create (program missing or not startable) or Busy
    // (an encoder already runs).
    bool StartEncoder(
        const QString &program, const QStringList &arguments, int encoderSampleRate, bool bigEndianSamples);
    bool EncoderActive() const;
    // Closes the encoder's input and waits (bounded) until it has written
    // its file.
    void StopEncoder();

    IDecoder &Decoder();

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace wc::engine
