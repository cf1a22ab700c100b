#pragma once

#include "recorder/engine/Decoder.h"

#include <QFile>

#include <atomic>
#include <memory>

namespace wc::engine {

class Mp3StreamReader;

// An MP3 file read from start to end by libmpg123, without FFmpeg: for the
// catcher's look into its own recordings (see Mp3StreamReader). It cannot
// seek; passing over the start with SetDecoding(false) costs next to
// nothing.
//
// Threads: as IDecoder.
class Mp3FileDecoder final : public IDecoder {
public:
    // Null with LastError: FileOpen (missing, unreadable, not a regular
    // file), Format (no MP3 audio in its first megabyte, or the head of
    // another format: FLAC, Ogg, RIFF, AIFF, MP4, ASF and the like), Codec.
    static std::unique_ptr<Mp3FileDecoder> Open(const QString &path, int sampleRate, int channels);
    ~Mp3FileDecoder() override;

    int Read(float *out, int maxFrames) override;
    void SetDecoding(bool decode) override;
    double LengthSeconds() const override { return -1; }
    double PositionSeconds() const override;
    bool Seek(double seconds) override;
    qint64 TotalBytes() const override { return m_bytes; }
    int SourceSampleRate() const override;
    int SourceBitRate() const override;
    QStringList IcyHeaders() const override { return {}; }
    QString CurrentMetadata() const override { return {}; }
    void Abort() override { m_aborted = true; }

private:
    Mp3FileDecoder() = default;

    QFile m_file;
    std::unique_ptr<Mp3StreamReader> m_reader;
    qint64 m_bytes = -1;
    std::atomic<bool> m_aborted {false};
};

} // namespace wc::engine
