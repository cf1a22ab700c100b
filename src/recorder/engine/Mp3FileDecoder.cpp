#include "recorder/engine/Mp3FileDecoder.h"

#include "recorder/engine/Mp3StreamReader.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/error.h>
}

namespace wc::engine {

namespace {
// Bytes to try before calling a file "not audio": enough to get past a
// large tag or junk before the first frame.
constexpr qint64 kPrimeByteLimit = 1 << 20;

// Whether a file's first bytes name a format of its own that is not MPEG
// audio. Such a file is not searched for frames: a megabyte of AAC or FLAC
// holds false frame syncs enough, which libmpg123 would try one by one (and
// note on stderr) before giving up; FFmpeg reads it.
bool HeadNamesAnotherFormat(const QByteArray &head)
{
    static const QByteArray kMagics[] = {
        "fLaC", "OggS", "RIFF", "FORM", "MThd", "wvpk", "MAC ", QByteArray("\x30\x26\xB2\x75", 4), // ASF, WMA
    };
    for (const QByteArray &magic : kMagics) {
        if (head.startsWith(magic))
            return true;
    }
    return head.mid(4, 4) == "ftyp"; // MP4, M4A
}
} // namespace

std::unique_ptr<Mp3FileDecoder> Mp3FileDecoder::Open(const QString &path, int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0) {
        SetLastError(
            EngineError::Format, QStringLiteral("bad output format %1 Hz, %2 channels").arg(sampleRate).arg(channels));
        return nullptr;
    }
    // A FIFO or a device would block the open, or never end.
    const QFileInfo info(path);
    std::unique_ptr<Mp3FileDecoder> decoder(new Mp3FileDecoder);
    decoder->m_file.setFileName(path);
    if (!info.isFile() || !decoder->m_file.open(QIODevice::ReadOnly)) {
        SetLastError(EngineError::FileOpen, QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    if (HeadNamesAnotherFormat(decoder->m_file.peek(12))) {
        SetLastError(EngineError::Format, QStringLiteral("%1 is not MPEG audio").arg(path));
        return nullptr;
    }
    decoder->m_bytes = decoder->m_file.size();
    Mp3FileDecoder *self = decoder.get();
    decoder->m_reader = std::make_unique<Mp3StreamReader>(
        sampleRate, channels,
        [self](uint8_t *buffer, int size) {
            if (self->m_aborted.load())
                return AVERROR_EXIT;
            const qint64 got = self->m_file.read(reinterpret_cast<char *>(buffer), size);
            return got > 0 ? int(got) : (got == 0 ? AVERROR_EOF : AVERROR(EIO));
        },
        [self, path](EngineError &error, QString &detail) {
            if (self->m_aborted.load()) {
                error = EngineError::Handle;
                detail = QStringLiteral("stopped");
            } else {
                error = EngineError::FileOpen;
                detail = QStringLiteral("cannot read %1").arg(path);
            }
            return true;
        });
    if (!decoder->m_reader->Start(kPrimeByteLimit))
        return nullptr;
    return decoder;
}

Mp3FileDecoder::~Mp3FileDecoder() = default;

int Mp3FileDecoder::Read(float *out, int maxFrames) { return m_reader->Read(out, maxFrames); }

void Mp3FileDecoder::SetDecoding(bool decode) { m_reader->SetDecoding(decode); }

double Mp3FileDecoder::PositionSeconds() const { return m_reader->PositionSeconds(); }

bool Mp3FileDecoder::Seek(double)
{
    SetLastError(EngineError::Handle, QStringLiteral("this decoder reads from start to end"));
    return false;
}

int Mp3FileDecoder::SourceSampleRate() const { return m_reader->SourceSampleRate(); }

int Mp3FileDecoder::SourceBitRate() const { return m_reader->SourceBitRate(); }

} // namespace wc::engine
