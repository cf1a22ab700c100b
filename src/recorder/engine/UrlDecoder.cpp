#include "recorder/engine/UrlDecoder.h"

#include "recorder/engine/FfmpegLibrary.h"
#include "recorder/engine/HttpStream.h"
#include "recorder/engine/MediaReader.h"
#include "recorder/engine/Mp3StreamReader.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

namespace wc::engine {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// Input tried before a stream is called "not audio"; also FFmpeg's probe
// limit, so a server sending endless garbage is given up on in time.
constexpr qint64 kPrimeByteLimit = 512 * 1024;
constexpr int kAnalyzeSeconds = 3;
constexpr int kTimestampProbePackets = 2;
// FFmpeg indexes the packets it reads for seeking, up to a megabyte a
// stream; a radio stream never seeks, and a listener of weeks would only see
// its memory grow by a kilobyte a second until then.
constexpr unsigned kStreamIndexBytes = 4096;

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What servers call an MP3 stream; "audio/mpegurl" is a playlist.
bool IsMp3Type(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    static const QByteArrayList kTypes {
        "audio/mpeg", "audio/mp3", "audio/mpeg3", "audio/x-mpeg", "audio/x-mp3", "audio/x-mpeg-3", "audio/mpg"};
    return kTypes.contains(type);
}

} // namespace

std::unique_ptr<UrlDecoder> UrlDecoder::Open(
    const QString &url, int sampleRate, int channels, const NetOptions &options, const NetCallbacks &callbacks)
{
    if (sampleRate <= 0 || channels <= 0) {
        SetLastError(
            EngineError::Format, QStringLiteral("bad output format %1 Hz, %2 channels").arg(sampleRate).arg(channels));
        return nullptr;
    }
    const QString scheme = QUrl(url).scheme().toLower();
    std::unique_ptr<UrlDecoder> decoder(new UrlDecoder);
    decoder->m_stallTimeoutMs = options.stallTimeoutMs;
    if (options.openTimeoutMs > 0)
        decoder->m_openDeadlineMs = NowMs() + options.openTimeoutMs;
    bool ok = false;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        ok = decoder->OpenHttp(url, sampleRate, channels, options, callbacks);
    else if (scheme == QLatin1String("mms") || scheme == QLatin1String("mmsh") || scheme == QLatin1String("mmst")
        || scheme == QLatin1String("rtsp") || scheme == QLatin1String("ftp"))
        ok = PrepareFfmpeg() && decoder->OpenWithFfmpeg(url, sampleRate, channels, options);
    else
        SetLastError(EngineError::Format, QStringLiteral("unsupported address %1").arg(url));
    if (!ok)
        return nullptr;
    decoder->m_openDeadlineMs = 0;
    return decoder;
}

bool UrlDecoder::OpenHttp(
    const QString &url, int sampleRate, int channels, const NetOptions &options, const NetCallbacks &callbacks)
{
    m_http = std::make_unique<HttpStream>(QUrl(url), options, callbacks);
    if (!m_http->Start())
        return false;
    const HttpStreamInfo &info = m_http->Info();
    m_icyHeaders = info.head.icyLines;
    m_icyBitRate = info.icyBitRate;
    m_totalBytes = info.contentLength;

    if (IsMp3Type(info.head.field("Content-Type"))) {
        if (OpenMp3(url, sampleRate, channels)) {
            const int kbps
                = m_mp3->SourceBitRate() > 0 ? m_mp3->SourceBitRate() : (m_icyBitRate > 0 ? m_icyBitRate : 128);
            // A file on a web server: its length from its size, as near as
            // the bit rate tells.
            m_length = info.live || info.contentLength <= 0 ? -1 : double(info.contentLength) * 8 / (kbps * 1000.0);
            m_http->EnablePrebuffer(qint64(options.bufferMs) * kbps / 8);
            return true;
        }
        if (LastError() != EngineError::Format)
            return false;
        m_replayRead = 0; // FFmpeg looks at the same bytes from the start
    }
    if (!PrepareFfmpeg())
        return false;

    auto *buffer = static_cast<unsigned char *>(ff::av_malloc(kIoBufferBytes));
    m_io = buffer ? ff::avio_alloc_context(
               buffer, kIoBufferBytes, 0, this, &UrlDecoder::ReadPacket, nullptr, &UrlDecoder::SeekPacket)
                  : nullptr;
    AVFormatContext *format = m_io ? ff::avformat_alloc_context() : nullptr;
    if (!format) {
        if (!m_io)
            ff::av_free(buffer);
        SetLastError(EngineError::Unknown, QStringLiteral("out of memory"));
        return false;
    }
    m_io->seekable = 0;
    format->pb = m_io;
    format->probesize = kPrimeByteLimit;
    format->max_analyze_duration = kAnalyzeSeconds * AV_TIME_BASE;
    // FFmpeg would otherwise read up to 50 packets hunting for a first time
    // stamp a radio stream never has: seconds of waiting on a slow stream.
    format->max_ts_probe = kTimestampProbePackets;
    format->max_index_size = kStreamIndexBytes;
    format->interrupt_callback = {&UrlDecoder::Interrupted, this};
    const int err = ff::avformat_open_input(&format, "", nullptr, nullptr);
    if (err < 0) {
        EngineError error;
        QString detail;
        if (m_timedOut)
            SetLastError(EngineError::Timeout, QStringLiteral("no audio from %1 in time").arg(url));
        else if (m_http->Failure(error, detail))
            SetLastError(error, detail);
        else
            SetLastError(EngineError::Format, QStringLiteral("%1 sends no audio FFmpeg knows").arg(url));
        return false;
    }
    HttpStream *http = m_http.get();
    m_reader = std::make_unique<MediaReader>(format, sampleRate, channels,
        [http](EngineError &error, QString &detail) { return http->Failure(error, detail); });
    if (!m_reader->Start(true, kPrimeByteLimit)) {
        if (m_timedOut)
            SetLastError(EngineError::Timeout, QStringLiteral("no audio from %1 in time").arg(url));
        return false;
    }
    // A file on a web server has a length; a radio stream has none, whatever
    // FFmpeg guesses from the bit rate.
    m_length = info.live || info.contentLength < 0 ? -1 : m_reader->LengthSeconds();
    const int kbps
        = m_reader->SourceBitRate() > 0 ? m_reader->SourceBitRate() : (m_icyBitRate > 0 ? m_icyBitRate : 128);
    m_http->EnablePrebuffer(qint64(options.bufferMs) * kbps / 8);
    return true;
}

bool UrlDecoder::OpenMp3(const QString &url, int sampleRate, int channels)
{
    HttpStream *http = m_http.get();
    m_keepReplay = true;
    m_mp3 = std::make_unique<Mp3StreamReader>(
        sampleRate, channels, [this](uint8_t *buffer, int size) { return ReadPacket(this, buffer, size); },
        [http](EngineError &error, QString &detail) { return http->Failure(error, detail); });
    const bool started = m_mp3->Start(kPrimeByteLimit);
    m_keepReplay = false;
    if (started) {
        m_replay = {};
        return true;
    }
    m_mp3.reset();
    if (m_timedOut)
        SetLastError(EngineError::Timeout, QStringLiteral("no audio from %1 in time").arg(url));
    return false;
}

bool UrlDecoder::OpenWithFfmpeg(const QString &url, int sampleRate, int channels, const NetOptions &options)
{
    AVFormatContext *format = ff::avformat_alloc_context();
    if (!format) {
        SetLastError(EngineError::Unknown, QStringLiteral("out of memory"));
        return false;
    }
    format->interrupt_callback = {&UrlDecoder::Interrupted, this};
    format->probesize = kPrimeByteLimit;
    format->max_analyze_duration = kAnalyzeSeconds * AV_TIME_BASE;
    format->max_ts_probe = kTimestampProbePackets;
    format->max_index_size = kStreamIndexBytes;
    AVDictionary *settings = nullptr;
    // Microseconds; the interrupt callback enforces our own deadlines on top.
    ff::av_dict_set_int(&settings, "rw_timeout", qint64(options.stallTimeoutMs) * 1000, 0);
    ff::av_dict_set_int(&settings, "timeout", qint64(options.connectTimeoutMs) * 1000, 0);
    m_deadlineMs = NowMs() + options.connectTimeoutMs;
    const int err = ff::avformat_open_input(&format, url.toUtf8().constData(), nullptr, &settings);
    ff::av_dict_free(&settings);
    if (err < 0) {
        if (m_aborted.load())
            SetLastError(EngineError::Handle, QStringLiteral("stopped"));
        else if (m_timedOut.load() || err == AVERROR(ETIMEDOUT))
            SetLastError(EngineError::Timeout, QStringLiteral("no answer from %1").arg(url));
        else if (err == AVERROR_HTTP_NOT_FOUND || err == AVERROR_HTTP_FORBIDDEN || err == AVERROR_HTTP_UNAUTHORIZED
            || err == AVERROR_HTTP_BAD_REQUEST || err == AVERROR_HTTP_OTHER_4XX)
            SetLastError(EngineError::NotFound, QStringLiteral("%1 was refused").arg(url));
        else if (err == AVERROR_INVALIDDATA)
            SetLastError(EngineError::Format, QStringLiteral("%1 sends no audio FFmpeg knows").arg(url));
        else
            SetLastError(EngineError::Network, QStringLiteral("cannot open %1").arg(url));
        return false;
    }
    m_reader = std::make_unique<MediaReader>(format, sampleRate, channels, [this](EngineError &error, QString &detail) {
        if (m_aborted.load()) {
            error = EngineError::Handle;
            detail = QStringLiteral("stopped");
            return true;
        }
        if (m_timedOut.load()) {
            error = EngineError::Timeout;
            detail = QStringLiteral("the stream stalled");
            return true;
        }
        return false;
    });
    m_deadlineMs = NowMs() + options.stallTimeoutMs;
    if (!m_reader->Start(true, kPrimeByteLimit))
        return false;
    m_length = -1;
    return true;
}

UrlDecoder::~UrlDecoder()
{
    Abort();
    m_mp3.reset();
    m_reader.reset(); // closes the format context, which does not own m_io
    if (m_io) {
        ff::av_freep(&m_io->buffer);
        ff::avio_context_free(&m_io);
    }
    m_http.reset(); // joins the network thread
}

int UrlDecoder::ReadPacket(void *self, uint8_t *buffer, int size)
{
    auto *decoder = static_cast<UrlDecoder *>(self);
    // FFmpeg does not ask the interrupt callback between reads of a reader
    // of our own while it probes, so the opening's deadline is kept here: a
    // station trickling bytes that are not audio never stalls.
    const qint64 openDeadline = decoder->m_openDeadlineMs.load();
    if (openDeadline > 0 && NowMs() > openDeadline) {
        decoder->m_timedOut = true;
        return AVERROR_EXIT;
    }
    std::vector<uint8_t> &replay = decoder->m_replay;
    if (decoder->m_replayRead < replay.size()) {
        const size_t count = std::min(replay.size() - decoder->m_replayRead, size_t(std::max(size, 0)));
        std::memcpy(buffer, replay.data() + decoder->m_replayRead, count);
        decoder->m_replayRead += count;
        if (decoder->m_replayRead == replay.size())
            replay = {};
        return int(count);
    }
    const int got = decoder->m_http->ReadBytes(buffer, size);
    if (decoder->m_keepReplay && got > 0) {
        replay.insert(replay.end(), buffer, buffer + got);
        decoder->m_replayRead = replay.size();
    }
    return got;
}

int64_t UrlDecoder::SeekPacket(void *self, int64_t, int whence)
{
    // Only the size is known: it lets FFmpeg tell the length of a file on a
    // web server. Moving around would need a new request.
    auto *decoder = static_cast<UrlDecoder *>(self);
    if (whence & AVSEEK_SIZE) {
        const HttpStreamInfo &info = decoder->m_http->Info();
        if (info.contentLength > 0 && info.metaInt == 0)
            return info.contentLength;
    }
    return -1;
}

int UrlDecoder::Interrupted(void *self)
{
    auto *decoder = static_cast<UrlDecoder *>(self);
    if (decoder->m_aborted.load())
        return 1;
    const qint64 openDeadline = decoder->m_openDeadlineMs.load();
    if (openDeadline > 0 && NowMs() > openDeadline) {
        decoder->m_timedOut = true;
        return 1;
    }
    if (!decoder->m_http && NowMs() > decoder->m_deadlineMs.load()) {
        decoder->m_timedOut = true;
        return 1;
    }
    return 0;
}

int UrlDecoder::Read(float *out, int maxFrames)
{
    if (m_aborted.load()) {
        SetLastError(EngineError::Handle, QStringLiteral("stopped"));
        return -1;
    }
    if (m_http)
        m_http->WaitUntilBuffered();
    else
        m_deadlineMs = NowMs() + m_stallTimeoutMs;
    return m_mp3 ? m_mp3->Read(out, maxFrames) : m_reader->Read(out, maxFrames);
}

void UrlDecoder::SetDecoding(bool decode)
{
    if (m_mp3)
        m_mp3->SetDecoding(decode);
    if (m_reader)
        m_reader->SetDecoding(decode);
}

double UrlDecoder::PositionSeconds() const
{
    if (m_mp3)
        return m_mp3->PositionSeconds();
    return m_reader ? m_reader->PositionSeconds() : 0.0;
}

bool UrlDecoder::Seek(double)
{
    SetLastError(EngineError::Handle, QStringLiteral("a network stream cannot seek"));
    return false;
}

int UrlDecoder::SourceSampleRate() const
{
    if (m_mp3)
        return m_mp3->SourceSampleRate();
    return m_reader ? m_reader->SourceSampleRate() : 0;
}

int UrlDecoder::SourceBitRate() const
{
    const int kbps = m_mp3 ? m_mp3->SourceBitRate() : (m_reader ? m_reader->SourceBitRate() : 0);
    return kbps > 0 ? kbps : m_icyBitRate;
}

QStringList UrlDecoder::IcyHeaders() const
{
    // Copies of their own for the caller's thread (see HttpStream's DeepCopy).
    QStringList lines;
    for (const QString &line : m_icyHeaders)
        lines.append(QString(line.constData(), line.size()));
    return lines;
}

QString UrlDecoder::CurrentMetadata() const { return m_http ? m_http->CurrentMetadata() : QString(); }

void UrlDecoder::Abort()
{
    m_aborted = true;
    if (m_http)
        m_http->Abort();
}

void UrlDecoder::SetMetadataListener(std::function<void(const QString &)> listener)
{
    if (m_http)
        m_http->SetMetadataListener(std::move(listener));
}

} // namespace wc::engine
