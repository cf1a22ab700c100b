#pragma once

#include "recorder/engine/EngineError.h"
#include "recorder/engine/PcmFifo.h"
#include "recorder/engine/Resampler.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct mpg123_handle_struct;

namespace wc::engine {

// An MP3 stream decoded by libmpg123: the light way to hear a radio station,
// for which the engine need not load FFmpeg (see FfmpegLibrary). Produces
// interleaved float frames at the output rate and channel count; only a
// station whose rate differs from the output rate (other than by a factor of
// two or four, which libmpg123 does itself) needs FFmpeg's resampler.
//
// Threads: Start, Read and SetDecoding on one thread at a time; the getters
// from any thread.
class Mp3StreamReader {
public:
    // Reads up to `size` bytes, blocking: the count, AVERROR_EOF at the
    // normal end, another negative value on failure (HttpStream::ReadBytes).
    using ReadBytes = std::function<int(uint8_t *buffer, int size)>;
    // Why reading stopped, when it failed (see MediaReader::IoFailure).
    using IoFailure = std::function<bool(EngineError &error, QString &detail)>;

    Mp3StreamReader(int outRate, int outChannels, ReadBytes read, IoFailure ioFailure);
    ~Mp3StreamReader();
    Mp3StreamReader(const Mp3StreamReader &) = delete;
    Mp3StreamReader &operator=(const Mp3StreamReader &) = delete;

    // Decodes until the first audio comes out. False with LastError: Format
    // when `primeByteLimit` bytes held no MP3 audio, else the IoFailure's
    // error (or Codec when libmpg123 cannot start).
    bool Start(qint64 primeByteLimit);

    // See IDecoder::Read and IDecoder::SetDecoding.
    int Read(float *out, int maxFrames);
    void SetDecoding(bool decode) { m_decoding = decode; }

    double PositionSeconds() const { return m_position.load(); }
    int SourceSampleRate() const { return m_sourceRate.load(); }
    int SourceBitRate() const { return m_sourceKbps.load(); }

private:
    enum class Fill { Ok, End, Error };
    Fill FillTo(size_t frames);
    bool FeedMore(); // false: the input has ended or failed (m_inputEnded, m_error)
    bool TakeFormat();
    bool ChainLongEnough() const;
    bool AppendAudio(const unsigned char *audio, size_t bytes);
    void AppendSilence(int sourceSamples);
    size_t BufferedFrames() const { return m_fifo.Frames(); }
    void Fail(EngineError error, const QString &detail);

    mpg123_handle_struct *m_handle = nullptr;
    const int m_outRate;
    const int m_outChannels;
    ReadBytes m_read;
    IoFailure m_ioFailure;
    Resampler m_resampler; // only for a station at another rate
    std::vector<uint8_t> m_input;
    qint64 m_bytesFed = 0;
    qint64 m_primeByteLimit = 0; // while starting: input to try before "not audio"
    // While starting: the frames found one right after the other so far, and
    // where the next one must begin to continue them.
    int m_chain = 0;
    qint64 m_chainEnd = -1;
    bool m_chainBroken = false;

    PcmFifo m_fifo; // decoded audio not yet read
    bool m_inputEnded = false;
    bool m_formatKnown = false;
    int m_failedFrames = 0; // in a row
    bool m_decoding = true;
    EngineError m_error = EngineError::Ok;
    QString m_errorDetail;
    qint64 m_framesRead = 0;

    std::atomic<double> m_position {0};
    std::atomic<int> m_sourceRate {0};
    std::atomic<int> m_sourceKbps {0};
};

} // namespace wc::engine
