#pragma once

#include "recorder/engine/Decoder.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

struct AVIOContext;

namespace wc::engine {

class HttpStream;
class MediaReader;
class Mp3StreamReader;

// A network stream. http and https come through our own client
// (HttpStream): a stream the server calls MP3 is decoded by libmpg123
// (Mp3StreamReader), so that listening to or copying an MP3 station never
// loads FFmpeg; anything else, or "MP3" that is not, by FFmpeg through a
// custom AVIOContext reading the client's ring buffer. Other schemes (mms,
// mmsh, rtsp, ftp) go through FFmpeg's protocols.
//
// Failure on opening (see OpenUrlDecoder): a body that is not audio fails
// the open with Format; so does a server that does not speak HTTP at all.
// Broken audio later in a stream is skipped frame by frame; only a long run
// of undecodable data makes Read fail with Format.
class UrlDecoder final : public IDecoder {
public:
    static std::unique_ptr<UrlDecoder> Open(
        const QString &url, int sampleRate, int channels, const NetOptions &options, const NetCallbacks &callbacks);
    ~UrlDecoder() override;

    int Read(float *out, int maxFrames) override;
    void SetDecoding(bool decode) override;
    double LengthSeconds() const override { return m_length; }
    double PositionSeconds() const override;
    bool Seek(double seconds) override;
    qint64 TotalBytes() const override { return m_totalBytes; }
    int SourceSampleRate() const override;
    int SourceBitRate() const override;
    QStringList IcyHeaders() const override;
    QString CurrentMetadata() const override;
    void Abort() override;
    void SetMetadataListener(std::function<void(const QString &)> listener) override;

private:
    using Clock = std::chrono::steady_clock;
    UrlDecoder() = default;
    bool OpenHttp(
        const QString &url, int sampleRate, int channels, const NetOptions &options, const NetCallbacks &callbacks);
    bool OpenMp3(const QString &url, int sampleRate, int channels);
    bool OpenWithFfmpeg(const QString &url, int sampleRate, int channels, const NetOptions &options);
    static int ReadPacket(void *self, uint8_t *buffer, int size);
    static int64_t SeekPacket(void *self, int64_t offset, int whence);
    static int Interrupted(void *self);

    std::unique_ptr<HttpStream> m_http;
    AVIOContext *m_io = nullptr;
    std::unique_ptr<MediaReader> m_reader;
    std::unique_ptr<Mp3StreamReader> m_mp3; // instead of m_reader
    // While the MP3 reader starts: the bytes it took, for FFmpeg to read
    // again from the start should the stream not be MP3 after all.
    std::vector<uint8_t> m_replay;
    size_t m_replayRead = 0;
    bool m_keepReplay = false;
    std::atomic<bool> m_aborted {false};
    // FFmpeg's own protocols: blocking calls give up after this moment.
    std::atomic<qint64> m_deadlineMs {0};
    std::atomic<qint64> m_openDeadlineMs {0}; // while opening: when it must be done, 0 none
    std::atomic<bool> m_timedOut {false};
    int m_stallTimeoutMs = 10000;

    // Set while opening, constant afterwards.
    double m_length = -1;
    qint64 m_totalBytes = -1;
    int m_icyBitRate = 0;
    QStringList m_icyHeaders;
};

} // namespace wc::engine
