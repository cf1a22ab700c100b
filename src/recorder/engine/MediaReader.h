#pragma once

#include "recorder/engine/EngineError.h"
#include "recorder/engine/PcmFifo.h"
#include "recorder/engine/Resampler.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace wc::engine {

// FFmpeg loaded and set up the way the engine wants it: quiet (decoding
// errors on radio streams are normal and would flood stderr;
// WC_ENGINE_FFMPEG_LOG=1 keeps FFmpeg's own logging) and with its network
// protocols ready. False, with LastError Codec, when the libraries cannot be
// loaded. Idempotent, thread-safe.
bool PrepareFfmpeg();

// The decoding core shared by file and network decoders: picks the audio
// stream of an opened AVFormatContext, decodes it and converts it to
// interleaved float at the output rate and channel count.
//
// Threads: Start, Read and Seek on one thread at a time; the getters from any
// thread.
class MediaReader {
public:
    // The owner of a custom AVIOContext reports here why reading stopped, so
    // that a broken download is told from the end of the data.
    using IoFailure = std::function<bool(EngineError &error, QString &detail)>;

    // Takes ownership of `format` (opened with avformat_open_input).
    MediaReader(AVFormatContext *format, int outRate, int outChannels, IoFailure ioFailure = {});
    ~MediaReader();
    MediaReader(const MediaReader &) = delete;
    MediaReader &operator=(const MediaReader &) = delete;

    // Finds the audio stream, opens its decoder and decodes until the first
    // audio comes out. False with LastError (Format, Codec or the IoFailure's
    // error) otherwise. `primeByteLimit`: input bytes to try before a source
    // that yields no audio is called not audio.
    bool Start(bool findStreamInfo, qint64 primeByteLimit);

    // See IDecoder::Read and IDecoder::SetDecoding.
    int Read(float *out, int maxFrames);
    void SetDecoding(bool decode);
    bool Seek(double seconds);
    bool CanSeek() const { return m_canSeek; }

    double LengthSeconds() const { return m_length; }
    double PositionSeconds() const { return m_position.load(); }
    int SourceSampleRate() const { return m_sourceRate.load(); }
    int SourceBitRate() const { return m_sourceKbps.load(); }

private:
    enum class Fill { Ok, End, Error };
    Fill FillTo(size_t frames);
    bool ReceiveFrames(bool &ended);
    bool AppendFrame();
    bool AppendSilenceFor(const AVPacket *packet);
    size_t BufferedFrames() const { return m_fifo.Frames(); }
    void Fail(EngineError error, const QString &detail);

    AVFormatContext *m_format;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    const int m_outRate;
    const int m_outChannels;
    IoFailure m_ioFailure;
    Resampler m_resampler;

    PcmFifo m_fifo;            // decoded, converted audio not yet read
    bool m_inputEnded = false; // no more packets; the decoder is being drained
    bool m_decoderEnded = false;
    int m_badPackets = 0; // in a row
    bool m_decoding = true;
    EngineError m_error = EngineError::Ok;
    QString m_errorDetail;

    // Time stamps are in the stream's terms, which need not start at 0.
    double m_startSeconds = 0;
    // After a seek: decoded audio before this time stamp is dropped.
    double m_seekTarget = -1;
    qint64 m_framesSinceBase = 0;
    double m_positionBase = 0;

    bool m_canSeek = false;
    double m_length = -1;
    std::atomic<double> m_position {0};
    std::atomic<int> m_sourceRate {0};
    std::atomic<int> m_sourceKbps {0};
};

} // namespace wc::engine
