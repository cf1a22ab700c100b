#pragma once

#include "recorder/engine/Decoder.h"

#include <atomic>
#include <memory>

namespace wc::engine {

class MediaReader;

// A local file decoded by FFmpeg: MP3 and anything else FFmpeg reads.
class FileDecoder final : public IDecoder {
public:
    // Null with LastError: FileOpen (missing, unreadable), Format (not
    // audio), Codec (audio nothing here decodes).
    static std::unique_ptr<FileDecoder> Open(const QString &path, int sampleRate, int channels);
    ~FileDecoder() override;

    int Read(float *out, int maxFrames) override;
    void SetDecoding(bool decode) override;
    double LengthSeconds() const override;
    double PositionSeconds() const override;
    bool Seek(double seconds) override;
    qint64 TotalBytes() const override { return m_bytes; }
    int SourceSampleRate() const override;
    int SourceBitRate() const override;
    QStringList IcyHeaders() const override { return {}; }
    QString CurrentMetadata() const override { return {}; }
    void Abort() override { m_aborted = true; }
    bool CanSeek() const override;

private:
    FileDecoder() = default;
    static int Interrupted(void *self);

    std::unique_ptr<MediaReader> m_reader;
    qint64 m_bytes = -1;
    std::atomic<bool> m_aborted {false};
};

} // namespace wc::engine
