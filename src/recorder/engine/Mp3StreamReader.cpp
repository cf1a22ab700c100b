#include "recorder/engine/Mp3StreamReader.h"

#include <mpg123.h>

extern "C" {
#include <libavutil/error.h>
}

namespace wc::engine {

namespace {

// Frames in a row that fail to decode after which a stream is called
// undecodable: a radio stream may carry a few broken frames, never hundreds.
constexpr int kFailedFrameLimit = 200;
constexpr int kInputBlockBytes = 16 * 1024;
// A stream is taken for MP3 once this many frames follow each other without
// a gap: random bytes hold something that looks like a frame header every few
// kilobytes, but hardly ever two that fit together.
constexpr int kChainFrames = 4;

} // namespace

Mp3StreamReader::Mp3StreamReader(int outRate, int outChannels, ReadBytes read, IoFailure ioFailure)
    : m_outRate(outRate)
    , m_outChannels(outChannels)
    , m_read(std::move(read))
    , m_ioFailure(std::move(ioFailure))
    , m_input(kInputBlockBytes)
    , m_fifo(outChannels)
{
}

Mp3StreamReader::~Mp3StreamReader()
{
    if (m_handle)
        mpg123_delete(m_handle);
}

void Mp3StreamReader::Fail(EngineError error, const QString &detail)
{
    m_error = error;
    m_errorDetail = detail;
}

bool Mp3StreamReader::Start(qint64 primeByteLimit)
{
    const auto fail = [this](EngineError error, const QString &detail) {
        Fail(error, detail);
        SetLastError(error, detail);
        return false;
    };
    int err = MPG123_OK;
    m_handle = mpg123_new(nullptr, &err);
    if (!m_handle)
        return fail(
            EngineError::Codec, QStringLiteral("libmpg123: %1").arg(QString::fromUtf8(mpg123_plain_strerror(err))));
    // Float in the channel count asked for: mono stations are spread over
    // both sides, stereo ones mixed down for one. At the stream's own rate,
    // except where the output rate is a half or a quarter of it: libmpg123
    // then leaves out the upper subbands as it decodes, which is a clean
    // conversion at no cost. Its conversion to other rates is crude; the
    // resampler does those.
    long flags = MPG123_QUIET | (m_outChannels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO);
    mpg123_param(m_handle, MPG123_ADD_FLAGS, flags, 0);
    mpg123_format_none(m_handle);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    const int channels = m_outChannels == 1 ? MPG123_MONO : MPG123_STEREO;
    for (size_t i = 0; i < rateCount; ++i) {
        if (rates[i] != 2L * m_outRate && rates[i] != 4L * m_outRate)
            mpg123_format(m_handle, rates[i], channels, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open_feed(m_handle) != MPG123_OK)
        return fail(EngineError::Codec, QStringLiteral("libmpg123 cannot read a stream"));

    m_primeByteLimit = primeByteLimit;
    m_chain = 0;
    const Fill fill = FillTo(1);
    m_primeByteLimit = 0;
    if (fill == Fill::Error)
        return fail(m_error, m_errorDetail);
    // A short file ends before the chain is long: all of it must fit then.
    const bool chained = m_chain >= kChainFrames || (m_inputEnded && !m_chainBroken);
    if (BufferedFrames() == 0 || !chained)
        return fail(EngineError::Format, QStringLiteral("no MP3 audio could be decoded"));
    return true;
}

bool Mp3StreamReader::FeedMore()
{
    if (m_inputEnded || m_error != EngineError::Ok)
        return false;
    const int got = m_read(m_input.data(), int(m_input.size()));
    if (got > 0) {
        m_bytesFed += got;
        if (mpg123_feed(m_handle, m_input.data(), size_t(got)) != MPG123_OK) {
            Fail(EngineError::Unknown, QStringLiteral("out of memory"));
            return false;
        }
        return true;
    }
    EngineError ioError;
    QString ioDetail;
    if (got != AVERROR_EOF && m_ioFailure && m_ioFailure(ioError, ioDetail))
        Fail(ioError, ioDetail);
    else if (got == AVERROR_EXIT)
        Fail(EngineError::Handle, QStringLiteral("stopped"));
    m_inputEnded = true;
    return false;
}

bool Mp3StreamReader::TakeFormat()
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
        Fail(EngineError::Codec, QStringLiteral("libmpg123 names no format"));
        return false;
    }
    // The rate libmpg123 decodes at, which is not the stream's when it
    // halves it.
    m_resampler.Reset();
    if (rate == m_outRate) {
        m_resampler.Free();
    } else if (!m_resampler.InitFloat(int(rate), m_outChannels, m_outRate, m_outChannels)) {
        Fail(EngineError::Codec, QStringLiteral("cannot convert %1 Hz").arg(rate));
        return false;
    }
    m_formatKnown = true;
    return true;
}

bool Mp3StreamReader::AppendAudio(const unsigned char *audio, size_t bytes)
{
    const auto *samples = reinterpret_cast<const float *>(audio);
    const int frames = int(bytes / sizeof(float) / size_t(m_outChannels));
    if (m_resampler.IsInitialised())
        return m_resampler.ConvertFloat(samples, frames, m_fifo.Samples()) >= 0;
    m_fifo.Samples().insert(m_fifo.Samples().end(), samples, samples + size_t(frames) * size_t(m_outChannels));
    return true;
}

// While nobody needs the audio, a frame stands for the silence of its
// length, which keeps the time line and the pace without decoding.
void Mp3StreamReader::AppendSilence(int sourceSamples)
{
    const int sourceRate = m_sourceRate.load();
    if (sourceSamples <= 0 || sourceRate <= 0)
        return;
    m_fifo.AppendSilence(double(sourceSamples) * m_outRate / sourceRate);
}

Mp3StreamReader::Fill Mp3StreamReader::FillTo(size_t frames)
{
    if (m_error != EngineError::Ok)
        return Fill::Error;
    while (BufferedFrames() < frames || !ChainLongEnough()) {
        const int next = mpg123_framebyframe_next(m_handle);
        if (next == MPG123_NEED_MORE) {
            if (m_primeByteLimit > 0 && m_bytesFed > m_primeByteLimit) {
                Fail(EngineError::Format, QStringLiteral("no MP3 audio could be decoded"));
                return Fill::Error;
            }
            if (FeedMore())
                continue;
            if (m_error != EngineError::Ok)
                return Fill::Error;
            if (m_resampler.IsInitialised())
                m_resampler.Flush(m_fifo.Samples());
            return BufferedFrames() > 0 ? Fill::Ok : Fill::End;
        }
        if (next == MPG123_NEW_FORMAT) {
            if (!TakeFormat())
                return Fill::Error;
        } else if (next != MPG123_OK) {
            if (++m_failedFrames > kFailedFrameLimit) {
                Fail(EngineError::Format, QStringLiteral("the data cannot be decoded"));
                return Fill::Error;
            }
            continue;
        }
        if (!m_formatKnown && !TakeFormat())
            return Fill::Error;
        mpg123_frameinfo2 info {};
        if (mpg123_info2(m_handle, &info) != MPG123_OK)
            continue;
        if (info.bitrate > 0)
            m_sourceKbps = info.bitrate;
        if (info.rate > 0)
            m_sourceRate = int(info.rate);
        if (m_primeByteLimit > 0) {
            const qint64 start = mpg123_framepos(m_handle);
            if (start != m_chainEnd || m_chain == 0) {
                m_chainBroken = m_chainBroken || m_chain > 0;
                m_chain = 0;
                m_fifo.Clear(); // audio of something that only looked like a frame
            }
            ++m_chain;
            m_chainEnd = start + info.framesize;
        }
        if (!m_decoding) {
            m_failedFrames = 0;
            AppendSilence(mpg123_spf(m_handle));
            continue;
        }
        off_t number = 0;
        unsigned char *audio = nullptr;
        size_t bytes = 0;
        if (mpg123_framebyframe_decode(m_handle, &number, &audio, &bytes) != MPG123_OK) {
            if (++m_failedFrames > kFailedFrameLimit) {
                Fail(EngineError::Format, QStringLiteral("the data cannot be decoded"));
                return Fill::Error;
            }
            continue;
        }
        m_failedFrames = 0;
        if (!AppendAudio(audio, bytes)) {
            Fail(EngineError::Codec, QStringLiteral("sample conversion failed"));
            return Fill::Error;
        }
    }
    return Fill::Ok;
}

bool Mp3StreamReader::ChainLongEnough() const { return m_primeByteLimit <= 0 || m_chain >= kChainFrames; }

int Mp3StreamReader::Read(float *out, int maxFrames)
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
    m_framesRead += qint64(frames);
    m_position = double(m_framesRead) / m_outRate;
    return int(frames);
}

} // namespace wc::engine
