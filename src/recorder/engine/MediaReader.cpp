/*
 * Decodes the audio stream of an opened FFmpeg format context into interleaved float at a fixed
 * rate and channel count, buffered in a PcmFifo. Start picks the stream, opens the decoder and
 * primes until the first audio comes out. Read calls FillTo, which alternates av_read_frame and
 * avcodec_send_packet with ReceiveFrames and AppendFrame until enough frames are buffered. Errors
 * are latched in m_error, so every later FillTo stops at once until Seek clears it. Seek empties
 * decoder, resampler and FIFO and sets m_seekTarget, which AppendFrame uses to trim the first
 * decoded audio and rebase the position.
 */
#include "recorder/engine/MediaReader.h"
#include "recorder/engine/FfmpegLibrary.h"

#include <algorithm>
#include <mutex>

namespace wc::engine {

namespace {

// Decoding failures in a row after which a source is called undecodable: a
// radio stream may carry a few broken frames, never hundreds.
constexpr int kBadPacketLimit = 200;
// Without a byte count (FFmpeg's own network protocols) priming gives up
// after this many packets.
constexpr int kPrimePacketLimit = 500;

// Turns an FFmpeg error code into its message text, read as UTF-8 from a fixed buffer.
QString FfmpegText(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff::av_strerror(err, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// The libraries are checked on every call, but logging and network setup run once through
// call_once, even with concurrent callers. Logging stays on only when the variable is a nonzero
// integer.
bool PrepareFfmpeg()
{
    if (!FfmpegLibrary::Load())
        return false;
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIntValue("WC_ENGINE_FFMPEG_LOG") == 0)
            ff::av_log_set_level(AV_LOG_QUIET);
        ff::avformat_network_init();
    });
    return true;
}

// Nothing is allocated here: m_codec, m_packet and m_frame stay null until Start, which must
// succeed before Read or Seek.
MediaReader::MediaReader(AVFormatContext *format, int outRate, int outChannels, IoFailure ioFailure)
    : m_format(format)
    , m_outRate(outRate)
    , m_outChannels(outChannels)
    , m_ioFailure(std::move(ioFailure))
    , m_fifo(outChannels)
{
}

MediaReader::~MediaReader()
{
    ff::av_frame_free(&m_frame);
    ff::av_packet_free(&m_packet);
    ff::avcodec_free_context(&m_codec);
    ff::avformat_close_input(&m_format);
}

// Only records the error; Start and Read also publish it through SetLastError when they report
// failure.
void MediaReader::Fail(EngineError error, const QString &detail)
{
    m_error = error;
    m_errorDetail = detail;
}

bool MediaReader::Start(bool findStreamInfo, qint64 primeByteLimit)
{
    const auto fail = [this](EngineError error, const QString &detail) {
        Fail(error, detail);
        SetLastError(error, detail);
        return false;
    };
    // Probing reads ahead, so a failing read is first put to the IoFailure callback, and a broken
    // download is reported as such and not as bad format.
    if (findStreamInfo) {
        const int err = ff::avformat_find_stream_info(m_format, nullptr);
        if (err < 0) {
            EngineError ioError;
            QString ioDetail;
            if (m_ioFailure && m_ioFailure(ioError, ioDetail))
                return fail(ioError, ioDetail);
            return fail(EngineError::Format, QStringLiteral("no stream information: %1").arg(FfmpegText(err)));
        }
    }
    const AVCodec *decoder = nullptr;
    m_stream = ff::av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    // A stream FFmpeg has no decoder for is told apart from a source with no audio stream at all.
    if (m_stream == AVERROR_DECODER_NOT_FOUND)
        return fail(EngineError::Codec, QStringLiteral("no decoder for this audio"));
    if (m_stream < 0)
        return fail(EngineError::Format, QStringLiteral("no audio in it"));
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (int(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL; // cover pictures, video: never needed
    }
    AVStream *stream = m_format->streams[m_stream];
    m_codec = ff::avcodec_alloc_context3(decoder);
    m_packet = ff::av_packet_alloc();
    m_frame = ff::av_frame_alloc();
    if (!m_codec || !m_packet || !m_frame)
        return fail(EngineError::Unknown, QStringLiteral("out of memory"));
    int err = ff::avcodec_parameters_to_context(m_codec, stream->codecpar);
    if (err >= 0) {
        // Lets the decoder read packet time stamps in the stream's time base, which AppendFrame
        // relies on when trimming after a seek.
        m_codec->pkt_timebase = stream->time_base;
        err = ff::avcodec_open2(m_codec, decoder, nullptr);
    }
    if (err < 0)
        return fail(EngineError::Codec,
            QStringLiteral("decoder %1: %2").arg(QString::fromUtf8(decoder->name), FfmpegText(err)));

    // Container duration is in AV_TIME_BASE units (183500000 gives 183.5 s), stream duration in
    // its time base; with neither, m_length stays -1.
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        m_length = double(m_format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_length = double(stream->duration) * av_q2d(stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        m_startSeconds = double(stream->start_time) * av_q2d(stream->time_base);
    // Seeking needs a seekable byte context and a known length.
    m_canSeek = m_format->pb && (m_format->pb->seekable & AVIO_SEEKABLE_NORMAL) && m_length > 0;
    m_sourceRate = stream->codecpar->sample_rate;
    const int64_t bitRate = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : m_format->bit_rate;
    // Rounds to the nearest kbps: 127999 bit/s gives (127999 + 500) / 1000 = 128.
    m_sourceKbps = bitRate > 0 ? int((bitRate + 500) / 1000) : 0;

    // Decode the first audio now, so that a source that only looks like audio
    // fails here and not in the middle of playing.
    const int64_t startByte = m_format->pb ? ff::avio_tell(m_format->pb) : 0;
    int packets = 0;
    while (BufferedFrames() == 0) {
        const Fill fill = FillTo(1);
        if (fill == Fill::Error)
            return fail(m_error, m_errorDetail);
        if (fill == Fill::End && BufferedFrames() == 0)
            return fail(EngineError::Format, QStringLiteral("no audio could be decoded"));
        if (BufferedFrames() > 0)
            break;
        ++packets;
        // With a byte context, priming stops after primeByteLimit input bytes past the start
        // position; without one, after kPrimePacketLimit loop turns with no audio.
        const bool tooFar
            = m_format->pb ? ff::avio_tell(m_format->pb) - startByte > primeByteLimit : packets > kPrimePacketLimit;
        if (tooFar)
            return fail(EngineError::Format, QStringLiteral("no audio could be decoded"));
    }
    // Falls back to the decoder's rate when the container names none.
    if (m_sourceRate.load() <= 0)
        m_sourceRate = m_codec->sample_rate;
    return true;
}

bool MediaReader::AppendFrame()
{
    AVFrame *frame = m_frame;
    // Resampler rebuilt whenever rate, channel layout or sample format differ from the last frame.
    if (!m_resampler.SameInput(frame->sample_rate, frame->ch_layout, frame->format)) {
        // First frame, or the stream changed its format (radio streams do).
        // The rest of the old filter's output is small enough to let go.
        if (!m_resampler.Init(frame->sample_rate, frame->ch_layout, frame->format, m_outRate, m_outChannels)) {
            Fail(EngineError::Codec,
                QStringLiteral("cannot convert %1 Hz, %2 channels")
                    .arg(frame->sample_rate)
                    .arg(frame->ch_layout.nb_channels));
            return false;
        }
        m_sourceRate = frame->sample_rate;
    }
    std::vector<float> &samples = m_fifo.Samples();
    // Marks where this frame's samples begin, so trimming after a seek touches only them.
    const size_t before = samples.size();
    const int made = m_resampler.Convert(frame->extended_data, frame->nb_samples, samples);
    if (made < 0) {
        Fail(EngineError::Codec, QStringLiteral("sample conversion failed"));
        return false;
    }
    if (m_seekTarget >= 0 && made > 0) {
        // Drop what lies before the point sought: container seeking lands on
        // a packet boundary at or before it.
        const AVStream *stream = m_format->streams[m_stream];
        const int64_t ts = frame->best_effort_timestamp;
        // A frame without a time stamp counts as starting at the target, so none of it is dropped.
        const double start = ts == AV_NOPTS_VALUE ? m_seekTarget : double(ts) * av_q2d(stream->time_base);
        const double end = start + double(made) / m_outRate;
        // A frame ending at or before the target is discarded whole; the target stays set for the
        // next frame.
        if (end <= m_seekTarget) {
            samples.resize(before);
            return true;
        }
        // Target 10.0 s, frame start 9.9 s, 48000 Hz: skip 4800 frames, erased as 4800 times
        // channel count samples; the clamp keeps skip within 0 to made.
        const qint64 skip = std::clamp<qint64>(qint64((m_seekTarget - start) * m_outRate), 0, made);
        if (skip > 0)
            samples.erase(samples.begin() + qint64(before), samples.begin() + qint64(before) + skip * m_outChannels);
        // Positions count from the stream's start time; a frame starting after the target sets the
        // position to that start.
        m_positionBase = std::max(start, m_seekTarget) - m_startSeconds;
        m_framesSinceBase = 0;
        m_position = m_positionBase;
        m_seekTarget = -1;
    }
    return true;
}

// Takes every frame the decoder has ready. False on a conversion failure.
bool MediaReader::ReceiveFrames(bool &ended)
{
    for (;;) {
        const int err = ff::avcodec_receive_frame(m_codec, m_frame);
        if (err == AVERROR(EAGAIN))
            return true;
        if (err == AVERROR_EOF) {
            ended = true;
            return true;
        }
        if (err < 0) {
            ++m_badPackets;
            return true;
        }
        m_badPackets = 0;
        const bool ok = AppendFrame();
        // Unref before checking the result so m_frame can be reused.
        ff::av_frame_unref(m_frame);
        if (!ok)
            return false;
    }
}

MediaReader::Fill MediaReader::FillTo(size_t frames)
{
    // A latched error stops every call until Seek resets it.
    if (m_error != EngineError::Ok)
        return Fill::Error;
    while (BufferedFrames() < frames) {
        if (m_decoderEnded)
            return Fill::End;
        if (!ReceiveFrames(m_decoderEnded))
            return Fill::Error;
        if (m_decoderEnded) {
            // The decoder is drained, so the samples the resampler still holds are flushed; the
            // next turn returns End unless enough frames are buffered.
            m_resampler.Flush(m_fifo.Samples());
            continue;
        }
        if (BufferedFrames() >= frames)
            break;
        if (m_inputEnded)
            continue; // draining; the next receive gives frames or the end
        // Counts failed sends and failed receives in a row; any good frame resets it.
        if (m_badPackets > kBadPacketLimit) {
            Fail(EngineError::Format, QStringLiteral("the data cannot be decoded"));
            return Fill::Error;
        }
        const int err = ff::av_read_frame(m_format, m_packet);
        if (err < 0) {
            // No packet available yet; retried at once.
            if (err == AVERROR(EAGAIN))
                continue;
            EngineError ioError;
            QString ioDetail;
            if (m_ioFailure && m_ioFailure(ioError, ioDetail)) {
                Fail(ioError, ioDetail);
                return Fill::Error;
            }
            if (err == AVERROR_EXIT) {
                Fail(EngineError::Handle, QStringLiteral("stopped"));
                return Fill::Error;
            }
            // Anything else after good audio is a damaged end, which plays up
            // to the damage; before any audio it is not audio at all.
            if (err != AVERROR_EOF && !m_resampler.IsInitialised()) {
                Fail(EngineError::Format, QStringLiteral("read failed: %1").arg(FfmpegText(err)));
                return Fill::Error;
            }
            m_inputEnded = true;
            // A null packet puts the decoder into draining, so ReceiveFrames yields the remaining
            // frames and then AVERROR_EOF.
            ff::avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        // Packets of discarded streams are dropped; a packet turned into silence is not sent to
        // the decoder.
        if (m_packet->stream_index == m_stream && !AppendSilenceFor(m_packet)) {
            if (ff::avcodec_send_packet(m_codec, m_packet) < 0)
                ++m_badPackets;
        }
        ff::av_packet_unref(m_packet);
    }
    return Fill::Ok;
}

void MediaReader::SetDecoding(bool decode)
{
    // Flushed when decoding resumes, since packets skipped meanwhile never reached the decoder.
    if (decode && !m_decoding) {
        // What the decoder holds belongs to audio long passed over.
        ff::avcodec_flush_buffers(m_codec);
    }
    m_decoding = decode;
}

// While nobody needs the audio, a packet stands for the silence of its
// length, which keeps the time line and the pace without decoding. Only
// once the format is known from decoded audio, never while a seek lands,
// and only for codecs whose packets tell their length.
bool MediaReader::AppendSilenceFor(const AVPacket *packet)
{
    // Needs the resampler set up because that means decoded audio has already fixed the output
    // format.
    if (m_decoding || m_seekTarget >= 0 || !m_resampler.IsInitialised())
        return false;
    AVCodecParameters *parameters = m_format->streams[m_stream]->codecpar;
    // Zero or negative when the codec cannot tell a packet's length from its size; such packets
    // are decoded instead.
    const int samples = ff::av_get_audio_frame_duration2(parameters, packet->size);
    const int sourceRate = m_sourceRate.load() > 0 ? m_sourceRate.load() : parameters->sample_rate;
    if (samples <= 0 || sourceRate <= 0)
        return false;
    // Example: 1152 samples at 44100 Hz become 1152 * 48000 / 44100 output frames at 48000 Hz.
    m_fifo.AppendSilence(double(samples) * m_outRate / sourceRate);
    return true;
}

// Returns -1 only when filling fails and nothing is buffered, so audio decoded before an error is
// still delivered; at the end with nothing buffered it returns 0.
int MediaReader::Read(float *out, int maxFrames)
{
    if (maxFrames <= 0)
        return 0;
    if (BufferedFrames() < size_t(maxFrames)) {
        if (FillTo(size_t(maxFrames)) == Fill::Error && BufferedFrames() == 0) {
            SetLastError(m_error, m_errorDetail);
            return -1;
        }
    }
    const size_t frames = m_fifo.Take(out, size_t(maxFrames));
    m_framesSinceBase += qint64(frames);
    // Position is the base set by the last seek plus frames read since, at the output rate.
    m_position = m_positionBase + double(m_framesSinceBase) / m_outRate;
    return int(frames);
}

bool MediaReader::Seek(double seconds)
{
    if (!m_canSeek) {
        SetLastError(EngineError::Handle, QStringLiteral("this stream cannot seek"));
        return false;
    }
    seconds = std::clamp(seconds, 0.0, std::max(0.0, m_length));
    const AVStream *stream = m_format->streams[m_stream];
    // In stream time base units and offset by the start time: 30 s with start 0.5 s and time base
    // 1/90000 gives 30.5 * 90000 = 2745000.
    const int64_t target = int64_t((seconds + m_startSeconds) / av_q2d(stream->time_base));
    // A maximum equal to the target makes FFmpeg land at or before it; AppendFrame drops the
    // excess.
    const int err = ff::avformat_seek_file(m_format, m_stream, INT64_MIN, target, target, 0);
    if (err < 0) {
        SetLastError(EngineError::Handle, QStringLiteral("seek failed: %1").arg(FfmpegText(err)));
        return false;
    }
    ff::avcodec_flush_buffers(m_codec);
    m_resampler.Reset();
    m_fifo.Clear();
    m_inputEnded = false;
    m_decoderEnded = false;
    m_badPackets = 0;
    // Clearing the error lets a reader that failed resume from the new point.
    m_error = EngineError::Ok;
    m_seekTarget = seconds + m_startSeconds;
    m_positionBase = seconds;
    m_framesSinceBase = 0;
    m_position = seconds;
    return true;
}

} // namespace wc::engine
