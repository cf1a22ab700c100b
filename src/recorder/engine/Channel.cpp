/*
 * Plays one decoded stream: a pump thread reads the decoder in blocks and passes them through an
 * optional tempo stage, the effect chain and the volume, then to a peak-level ring, an optional
 * encoder process and the output device. Play, Pause, Stop and SetPosition change state under one
 * mutex and bump a generation counter, so an end or error found in a block read before them is
 * ignored. The pump also opens the output device when Play asks for it, while Play waits for the
 * answer. Sync callbacks run on the pump thread without the state mutex held, and the shared state
 * outlives the Channel object while the pump runs.
 */
#include "recorder/engine/Channel.h"

#include "recorder/engine/EncoderProcess.h"
#include "recorder/engine/Resampler.h"
#include "recorder/engine/Tempo.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wc::engine {

namespace {

// Blocks of 20 ms: short enough for a 50 ms level meter and quick reaction
// to pause and stop, long enough to keep per-block costs small.
constexpr int kBlockMs = 20;
// While nobody hears, meters or records the audio, blocks of this many times
// the length: the pump wakes up a few times a second instead of fifty.
constexpr int kUnheardBlocks = 10;
// Level reports the loudest peak over the newest blocks that add up to at least this much audio:
// at 44100 Hz the window is 2205 frames, so three 882-frame blocks are taken.
constexpr int kLevelWindowMs = 50;
// How long Play waits for the pump to open the output device before it gives up with a Device
// error.
constexpr int kOutputOpenWaitMs = 10000;

// The encoder's share of the pump: conversion to what the command line
// promised, and the process.
struct EncoderTee {
    std::unique_ptr<EncoderProcess> process;
    Resampler resampler; // only when the encoder's rate differs
    // Set only when the encoder's rate differs from the channel's; then every block goes through
    // the resampler first.
    bool resample = false;
    // Byte order of the 16-bit samples the encoder reads from its input.
    bool bigEndian = false;
    std::vector<float> resampled;
    std::vector<qint16> pcm;

    // `data` holds `frames` interleaved frames; after resampling, the sample count is whatever the
    // resampler produced for this block, not frames times channels.
    void Feed(const float *data, int frames, int channels)
    {
        const float *src = data;
        size_t count = size_t(frames) * size_t(channels);
        if (resample) {
            resampled.clear();
            resampler.ConvertFloat(data, frames, resampled);
            src = resampled.data();
            count = resampled.size();
        }
        WritePcm(src, count);
    }

    // Samples the resampler still holds are written before the process's input is finished, so the
    // tail of the recording reaches the encoder.
    void Finish()
    {
        if (resample) {
            resampled.clear();
            resampler.Flush(resampled);
            WritePcm(resampled.data(), resampled.size());
        }
        process->Finish();
    }

    // `count` is in samples. Each float is scaled by 32768, rounded and clamped: 0.5 gives 16384,
    // -1.0 gives -32768 and 1.0 gives 32768, clamped to 32767.
    void WritePcm(const float *src, size_t count)
    {
        if (count == 0)
            return;
        pcm.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const long v = std::lrint(src[i] * 32768.0f);
            const qint16 s = qint16(std::clamp(v, -32768L, 32767L));
            pcm[i] = bigEndian ? qToBigEndian(s) : qToLittleEndian(s);
        }
        process->Write(reinterpret_cast<const char *>(pcm.data()), qint64(count * sizeof(qint16)));
    }
};

// The chain is kept sorted by falling priority, so higher priorities run first and equal
// priorities run in the order they were added.
struct DspEntry {
    int priority;
    std::shared_ptr<IDsp> dsp;
};

} // namespace

// Owned jointly by the Channel and its pump thread, so it lives until both have let go.
struct Channel::Impl {
    // Only the pump sets Ended, at the end of the stream or on a failure; Play from Ended always
    // restarts.
    enum class State { Stopped, Playing, Paused, Ended };
    // Opening is a request: Play sets it and the pump opens the device, then sets Open or Failed.
    enum class Output { Closed, Opening, Open, Failed };

    // A block is 20 ms of frames but at least one: 882 frames at 44100 Hz, 441 at 22050.
    Impl(std::unique_ptr<IDecoder> dec, std::unique_ptr<IOutputDevice> out, int sampleRate, int channelCount,
        ChannelSyncs s)
        : syncs(std::move(s))
        , decoder(std::move(dec))
        , output(std::move(out))
        , rate(sampleRate)
        , channels(channelCount)
        , blockFrames(std::max(1, sampleRate * kBlockMs / 1000))
        , length(decoder->LengthSeconds())
    {
    }

    // The encoder is moved out under its lock and finished outside it; the decoder goes last, so
    // metadata can still arrive until then.
    ~Impl()
    {
        std::unique_ptr<EncoderTee> tee;
        {
            std::lock_guard lock(encoderMutex);
            tee = std::move(encoder);
        }
        if (tee)
            tee->Finish();
        decoder.reset(); // joins a network thread, after which no metadata comes
    }

    void Run();
    void Process(float *data, int frames);
    void Deliver(const float *data, int frames);
    bool CheckCurrent(quint64 generation, State expected);
    void EndPlaythrough(quint64 generation, EngineError error, const QString &detail);
    void ClearLevel();
    bool AudioWanted();

    ChannelSyncs syncs;
    std::unique_ptr<IDecoder> decoder;
    std::unique_ptr<IOutputDevice> output;
    const int rate;
    const int channels;
    const int blockFrames;
    const double length;
    std::thread pump;
    // Set by the constructor under `mutex`; the destructor compares it with the calling thread.
    std::thread::id pumpId;

    mutable std::mutex mutex; // state below
    std::condition_variable changed;
    State state = State::Stopped;
    Output outputState = Output::Closed;
    EngineError outputError = EngineError::Ok;
    QString outputDetail;
    bool quit = false;
    // Set by the control calls; the pump clears it and empties the tempo stage, which only the
    // pump touches.
    bool clearTempo = false;
    // Bumped by everything that makes a block in flight stale (restart,
    // seek, stop): the end of a stale block is no end of the stream.
    quint64 generation = 0;

    std::mutex decoderMutex; // Read and Seek never overlap
    // Written by the pump after each read and by SetPosition, both under decoderMutex; Position
    // reads it without locking.
    std::atomic<double> position {0};
    std::atomic<int> volume {100};
    std::atomic<double> tempoPercent {0};
    bool outputBroken = false; // pump thread only
    // Starts true, so levels are measured until SetLevelsWanted says otherwise.
    std::atomic<bool> levelsWanted {true};
    // The value last given to SetDecoding, so that it is called only when it changes.
    bool decoding = true; // pump thread only

    mutable std::mutex levelMutex;
    // Peak per block, scaled to 0..32768; a block with zero frames marks an empty slot.
    struct LevelBlock {
        int frames = 0;
        quint16 left = 0, right = 0;
    };
    // A ring of the 16 newest blocks; levelNext is the slot written next, so the newest is just
    // before it.
    std::array<LevelBlock, 16> levels {};
    int levelNext = 0;

    std::recursive_mutex dspMutex; // also held while the chain runs
    std::vector<DspEntry> dsps;
    std::vector<std::shared_ptr<IDsp>> dspRun;

    mutable std::mutex encoderMutex; // held while a block goes to the encoder
    std::unique_ptr<EncoderTee> encoder;

    // pump thread only
    std::unique_ptr<Tempo> tempo;
    // Sized for the longer read made while nobody hears the audio: 882 frames times 10 times 2
    // channels is 17640 floats at 44100 Hz stereo.
    std::vector<float> readBuffer;
    std::vector<float> tempoOut;
};

Channel::Channel(std::unique_ptr<IDecoder> decoder, std::unique_ptr<IOutputDevice> output, int sampleRate, int channels,
    ChannelSyncs syncs)
    : d(std::make_shared<Impl>(std::move(decoder), std::move(output), sampleRate, channels, std::move(syncs)))
{
    Impl *impl = d.get();
    d->decoder->SetMetadataListener([impl](const QString &text) {
        if (impl->syncs.metadata)
            impl->syncs.metadata(text);
    });
    // The thread keeps the state alive, so that a sync handler may destroy
    // the channel while the pump is still inside it. It starts by waiting
    // for this lock, so it sees `pump` and `pumpId` set.
    std::shared_ptr<Impl> keep = d;
    std::lock_guard lock(d->mutex);
    d->pump = std::thread([keep] { keep->Run(); });
    d->pumpId = d->pump.get_id();
}

Channel::~Channel()
{
    {
        std::lock_guard lock(d->mutex);
        d->quit = true;
    }
    d->changed.notify_all();
    // Makes a Read the pump may be blocked in return, so it can see `quit`.
    d->decoder->Abort();
    std::thread::id pumpId;
    {
        std::lock_guard lock(d->mutex);
        pumpId = d->pumpId;
    }
    // Destroyed from a sync handler on the pump itself, joining would wait on this very thread;
    // the pump is detached instead, and its own reference keeps Impl alive until Run returns.
    if (std::this_thread::get_id() == pumpId)
        d->pump.detach();
    else
        d->pump.join();
    d.reset();
}

void Channel::Impl::Run()
{
    readBuffer.resize(size_t(blockFrames) * kUnheardBlocks * size_t(channels));
    for (;;) {
        quint64 current;
        {
            std::unique_lock lock(mutex);
            // Paused, Stopped and Ended leave the pump asleep here.
            changed.wait(lock, [this] { return quit || state == State::Playing || outputState == Output::Opening; });
            if (quit)
                break;
            if (outputState == Output::Opening) {
                // Opening may take long; the mutex is released meanwhile so IsActive, Pause and
                // the other controls do not wait on it.
                lock.unlock();
                const bool ok = output->Open(rate, channels);
                const EngineError error = ok ? EngineError::Ok : LastError();
                const QString detail = ok ? QString() : LastErrorDetail();
                lock.lock();
                outputState = ok ? Output::Open : Output::Failed;
                outputError = error;
                outputDetail = detail;
                // A freshly opened device starts unbroken.
                outputBroken = false;
                changed.notify_all();
                continue;
            }
            // The generation this block belongs to; a control change after this point makes its
            // end or error stale.
            current = generation;
            if (clearTempo) {
                clearTempo = false;
                if (tempo)
                    tempo->Clear();
            }
        }
        // The tempo stage is created at the first nonzero percent and kept afterwards; the percent
        // is read each block, so a change takes effect at the next one.
        const double percent = tempoPercent.load();
        if (percent != 0.0 && !tempo)
            tempo = std::make_unique<Tempo>(rate, channels);
        if (tempo)
            tempo->SetPercent(percent);

        int frames;
        EngineError readError = EngineError::Ok;
        QString readDetail;
        const bool wanted = AudioWanted();
        {
            std::lock_guard lock(decoderMutex);
            if (wanted != decoding) {
                decoding = wanted;
                decoder->SetDecoding(wanted);
            }
            // One 20 ms block when the audio is wanted, otherwise ten (200 ms), so an unheard
            // stream wakes the pump about five times a second.
            frames = decoder->Read(readBuffer.data(), wanted ? blockFrames : blockFrames * kUnheardBlocks);
            if (frames < 0) {
                readError = LastError();
                readDetail = LastErrorDetail();
            }
            position = decoder->PositionSeconds();
        }
        if (frames < 0) {
            // A failed read with no error recorded is still reported as Unknown.
            EndPlaythrough(current, readError == EngineError::Ok ? EngineError::Unknown : readError, readDetail);
            continue;
        }
        // Zero frames is the end of the stream: what the tempo stage still holds is played first,
        // but only if no control change came in between.
        if (frames == 0) {
            if (tempo && tempo->Active()) {
                tempoOut.clear();
                tempo->Flush(tempoOut);
                if (!tempoOut.empty() && CheckCurrent(current, State::Playing))
                    Process(tempoOut.data(), int(tempoOut.size() / size_t(channels)));
            }
            EndPlaythrough(current, EngineError::Ok, {});
            continue;
        }
        // The tempo output may hold more or fewer frames than were read, and may be empty while
        // the stage gathers input.
        if (tempo && tempo->Active()) {
            tempoOut.clear();
            tempo->Process(readBuffer.data(), frames, tempoOut);
            if (!tempoOut.empty())
                Process(tempoOut.data(), int(tempoOut.size() / size_t(channels)));
        } else {
            Process(readBuffer.data(), frames);
        }
        if (outputBroken)
            EndPlaythrough(current, EngineError::Device, QStringLiteral("the output device failed"));
    }
    // Reached only on quit; an open device is closed under the mutex.
    std::lock_guard lock(mutex);
    if (outputState == Output::Open)
        output->Close();
    outputState = Output::Closed;
}

// Whether the audio itself goes anywhere: to ears, a level meter, the
// encoder, an effect (which may be a meter of its own) or a tempo change.
bool Channel::Impl::AudioWanted()
{
    // The lock-free checks come first; the encoder and effect locks are taken only when these say
    // no.
    if (output->Audible() || levelsWanted.load() || tempoPercent.load() != 0.0)
        return true;
    {
        std::lock_guard lock(encoderMutex);
        if (encoder)
            return true;
    }
    std::lock_guard lock(dspMutex);
    return !dsps.empty();
}

// True only if no restart, seek or stop came since the block was read, the channel is still in
// `expected` and it is not being destroyed.
bool Channel::Impl::CheckCurrent(quint64 current, State expected)
{
    std::lock_guard lock(mutex);
    return generation == current && state == expected && !quit;
}

// The state becomes Ended under the mutex, but the callbacks run without it, so a handler may call
// Play or Stop or destroy the channel; the error callback runs before the ended one.
void Channel::Impl::EndPlaythrough(quint64 current, EngineError error, const QString &detail)
{
    {
        std::lock_guard lock(mutex);
        // A restart, seek or stop since the block was read makes this end
        // stale; destruction needs no notifications.
        if (quit || generation != current || state != State::Playing)
            return;
        state = State::Ended;
    }
    ClearLevel();
    if (error != EngineError::Ok && syncs.error)
        syncs.error(error, detail);
    if (syncs.ended)
        syncs.ended();
}

// Works in place on `data`: effects first, then the volume, e.g. 50 percent multiplies every
// sample by 0.5.
void Channel::Impl::Process(float *data, int frames)
{
    {
        std::lock_guard lock(dspMutex);
        if (!dsps.empty()) {
            // A copy, so that an effect may add or remove effects.
            dspRun.clear();
            for (const DspEntry &entry : dsps)
                dspRun.push_back(entry.dsp);
            for (const auto &dsp : dspRun)
                dsp->Process(data, frames, channels, rate);
            dspRun.clear();
        }
    }
    const int percent = volume.load();
    if (percent != 100) {
        const float gain = float(percent) / 100.0f;
        const size_t count = size_t(frames) * size_t(channels);
        for (size_t i = 0; i < count; ++i)
            data[i] *= gain;
    }
    Deliver(data, frames);
}

// Peaks come from the first two channels; mono uses channel 0 for both sides. A peak of 0.5 is
// stored as 16384, and clipped audio above 1.0 is capped at 32768.
void Channel::Impl::Deliver(const float *data, int frames)
{
    float left = 0, right = 0;
    for (int f = 0; f < frames; ++f) {
        const float *frame = data + size_t(f) * size_t(channels);
        left = std::max(left, std::fabs(frame[0]));
        right = std::max(right, std::fabs(frame[channels > 1 ? 1 : 0]));
    }
    {
        std::lock_guard lock(levelMutex);
        const auto scale = [](float peak) { return quint16(std::min(32768.0f, std::round(peak * 32768.0f))); };
        levels[size_t(levelNext)] = {frames, scale(left), scale(right)};
        levelNext = (levelNext + 1) % int(levels.size());
    }
    {
        std::lock_guard lock(encoderMutex);
        if (encoder)
            encoder->Feed(data, frames, channels);
    }
    // A failed write does not stop this block; the pump ends the playthrough with a Device error
    // after it.
    if (!output->Write(data, frames))
        outputBroken = true;
}

void Channel::Impl::ClearLevel()
{
    std::lock_guard lock(levelMutex);
    // Zeroed blocks have no frames, which stops the scan in Level at once.
    levels.fill({});
}

bool Channel::Play(bool restart)
{
    // When seeking back to the start, the decoder lock is held from the seek until the generation
    // is bumped, so no read falls between the two.
    std::unique_lock decoderLock(d->decoderMutex, std::defer_lock);
    {
        std::lock_guard lock(d->mutex);
        if (d->state == Impl::State::Ended)
            restart = true;
    }
    if (restart) {
        if (d->decoder->CanSeek()) {
            decoderLock.lock();
            if (!d->decoder->Seek(0))
                return false;
            d->position = 0.0;
        } else {
            std::lock_guard lock(d->mutex);
            // A stream that cannot seek can go on where it is, but cannot start again once ended.
            if (d->state == Impl::State::Ended) {
                SetLastError(EngineError::Handle, QStringLiteral("the stream has ended and cannot start again"));
                return false;
            }
        }
    }
    std::unique_lock lock(d->mutex);
    if (restart) {
        ++d->generation;
        d->clearTempo = true;
    } else if (d->state == Impl::State::Playing) {
        return true;
    }
    if (decoderLock.owns_lock())
        decoderLock.unlock();
    d->state = Impl::State::Playing;
    // An open device is kept; a closed or failed one is asked for again, and the pump opens it.
    if (d->outputState == Impl::Output::Closed || d->outputState == Impl::Output::Failed)
        d->outputState = Impl::Output::Opening;
    d->changed.notify_all();
    // The wait releases the mutex, so the pump can take it to answer; destruction also ends the
    // wait.
    const bool opened = d->changed.wait_for(lock, std::chrono::milliseconds(kOutputOpenWaitMs),
        [this] { return d->outputState != Impl::Output::Opening || d->quit; });
    // On failure the channel goes back to Stopped and a failed device back to Closed, so the next
    // Play tries again; after a timeout the request stays pending and the pump may still finish
    // it.
    if (!opened || d->outputState != Impl::Output::Open) {
        const EngineError error = opened ? d->outputError : EngineError::Device;
        const QString detail = opened ? d->outputDetail : QStringLiteral("the output device did not open in time");
        d->state = Impl::State::Stopped;
        if (d->outputState == Impl::Output::Failed)
            d->outputState = Impl::Output::Closed;
        lock.unlock();
        SetLastError(error == EngineError::Ok ? EngineError::Device : error, detail);
        return false;
    }
    return true;
}

// The generation is kept, so a later Play goes on from where the pump stopped reading.
void Channel::Pause()
{
    {
        std::lock_guard lock(d->mutex);
        if (d->state == Impl::State::Playing)
            d->state = Impl::State::Paused;
    }
    d->ClearLevel();
}

// Nothing is seeked here: a later Play without restart goes on from the decoder's current
// position.
void Channel::Stop()
{
    {
        std::lock_guard lock(d->mutex);
        if (d->state == Impl::State::Playing || d->state == Impl::State::Paused) {
            d->state = Impl::State::Stopped;
            ++d->generation;
            d->clearTempo = true;
        }
    }
    d->ClearLevel();
}

bool Channel::IsActive() const
{
    std::lock_guard lock(d->mutex);
    return d->state == Impl::State::Playing;
}

void Channel::SetLevelsWanted(bool wanted) { d->levelsWanted = wanted; }

// Left peak in the low 16 bits, right in the high, walking back from the newest block until the 50
// ms window is filled or an empty slot is found; 0 whenever the channel is not playing.
quint32 Channel::Level() const
{
    if (!IsActive())
        return 0;
    std::lock_guard lock(d->levelMutex);
    const int window = d->rate * kLevelWindowMs / 1000;
    int frames = 0;
    quint16 left = 0, right = 0;
    for (size_t n = 0; n < d->levels.size() && frames < window; ++n) {
        const auto &block = d->levels[(size_t(d->levelNext) + d->levels.size() - 1 - n) % d->levels.size()];
        if (block.frames == 0)
            break;
        frames += block.frames;
        left = std::max(left, block.left);
        right = std::max(right, block.right);
    }
    return quint32(left) | (quint32(right) << 16);
}

void Channel::SetVolume(int percent) { d->volume = std::clamp(percent, 0, 100); }

int Channel::Volume() const { return d->volume.load(); }

double Channel::Length() const { return d->length; }

double Channel::Position() const { return d->position.load(); }

// The position is read back from the decoder, which may land elsewhere than asked. Ended becomes
// Stopped, so a later Play goes on from here instead of restarting at zero.
bool Channel::SetPosition(double seconds)
{
    if (!d->decoder->CanSeek()) {
        SetLastError(EngineError::Handle, QStringLiteral("this stream cannot seek"));
        return false;
    }
    std::lock_guard decoderLock(d->decoderMutex);
    if (!d->decoder->Seek(seconds))
        return false;
    d->position = d->decoder->PositionSeconds();
    std::lock_guard lock(d->mutex);
    ++d->generation;
    d->clearTempo = true;
    if (d->state == Impl::State::Ended)
        d->state = Impl::State::Stopped;
    return true;
}

int Channel::SampleRate() const { return d->rate; }

int Channel::Channels() const { return d->channels; }

// A null effect is ignored. It goes before the first entry of lower priority, after any of equal
// priority.
void Channel::AddDsp(int priority, std::shared_ptr<IDsp> dsp)
{
    if (!dsp)
        return;
    std::lock_guard lock(d->dspMutex);
    const auto at
        = std::find_if(d->dsps.begin(), d->dsps.end(), [priority](const DspEntry &e) { return e.priority < priority; });
    d->dsps.insert(at, DspEntry {priority, std::move(dsp)});
}

// Removes every entry holding that effect; a chain already running keeps its own reference until
// the block is done.
void Channel::RemoveDsp(IDsp *dsp)
{
    std::lock_guard lock(d->dspMutex);
    std::erase_if(d->dsps, [dsp](const DspEntry &e) { return e.dsp.get() == dsp; });
}

void Channel::SetTempo(double percent) { d->tempoPercent = percent; }

// Refused while an encoder runs; one that has died is finished and cleared first. The channel
// count is kept, and the resampler is set up only when the rates differ. The tee is installed only
// once the process has started.
bool Channel::StartEncoder(
    const QString &program, const QStringList &arguments, int encoderSampleRate, bool bigEndianSamples)
{
    {
        std::lock_guard lock(d->encoderMutex);
        if (d->encoder && d->encoder->process->Running()) {
            SetLastError(EngineError::Busy, QStringLiteral("an encoder already runs on this channel"));
            return false;
        }
    }
    StopEncoder(); // one that has died is cleared away
    if (encoderSampleRate <= 0) {
        SetLastError(EngineError::Create, QStringLiteral("bad encoder sample rate %1").arg(encoderSampleRate));
        return false;
    }
    auto tee = std::make_unique<EncoderTee>();
    tee->bigEndian = bigEndianSamples;
    if (encoderSampleRate != d->rate) {
        tee->resample = true;
        if (!tee->resampler.InitFloat(d->rate, d->channels, encoderSampleRate, d->channels)) {
            SetLastError(EngineError::Create, QStringLiteral("cannot resample to %1 Hz").arg(encoderSampleRate));
            return false;
        }
    }
    tee->process = EncoderProcess::Start(program, arguments);
    if (!tee->process)
        return false;
    std::lock_guard lock(d->encoderMutex);
    d->encoder = std::move(tee);
    return true;
}

bool Channel::EncoderActive() const
{
    std::lock_guard lock(d->encoderMutex);
    return d->encoder && d->encoder->process->Running();
}

// The tee is taken out under the lock and finished outside it, so the pump does not wait while the
// encoder drains.
void Channel::StopEncoder()
{
    std::unique_ptr<EncoderTee> tee;
    {
        std::lock_guard lock(d->encoderMutex);
        tee = std::move(d->encoder);
    }
    if (tee)
        tee->Finish();
}

// The decoder belongs to the channel; the reference is good only while the channel lives.
IDecoder &Channel::Decoder() { return *d->decoder; }

} // namespace wc::engine
