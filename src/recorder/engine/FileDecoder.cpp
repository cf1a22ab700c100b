/*
 * Opens a local audio file through FFmpeg for decoding into a chosen output sample rate and
 * channel count. Open checks the format and the file, opens an FFmpeg input and hands it to a
 * MediaReader, to which reading, seeking and the stream facts are then forwarded. Abort only sets
 * an atomic flag, which both Read and FFmpeg's interrupt callback check.
 */
#include "recorder/engine/FileDecoder.h"

#include "recorder/engine/FfmpegLibrary.h"
#include "recorder/engine/MediaReader.h"

#include <QFile>
#include <QFileInfo>

namespace wc::engine {

namespace {
// Bytes of a file to try before calling it "not audio": enough to get past
// junk before the first MP3 frame (FFmpeg skips ID3v2 tags on its own).
constexpr qint64 kPrimeByteLimit = 1 << 20;
} // namespace

// FFmpeg calls this during blocking I/O. A nonzero return makes that operation give up, so Abort
// from another thread also cuts off a slow open or read.
int FileDecoder::Interrupted(void *self) { return static_cast<FileDecoder *>(self)->m_aborted.load() ? 1 : 0; }

std::unique_ptr<FileDecoder> FileDecoder::Open(const QString &path, int sampleRate, int channels)
{
    if (!PrepareFfmpeg())
        return nullptr;
    if (sampleRate <= 0 || channels <= 0) {
        SetLastError(
            EngineError::Format, QStringLiteral("bad output format %1 Hz, %2 channels").arg(sampleRate).arg(channels));
        return nullptr;
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        SetLastError(EngineError::FileOpen, QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    // The decoder is made before the FFmpeg context, so that its address can go into the interrupt
    // callback. Every early return below destroys it.
    std::unique_ptr<FileDecoder> decoder(new FileDecoder);
    decoder->m_bytes = info.size();

    AVFormatContext *format = ff::avformat_alloc_context();
    if (!format) {
        SetLastError(EngineError::Unknown, QStringLiteral("out of memory"));
        return nullptr;
    }
    format->interrupt_callback = {&FileDecoder::Interrupted, decoder.get()};
    // The "file:" prefix keeps FFmpeg from reading a name with a colon in it
    // as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    const int err = ff::avformat_open_input(&format, url.constData(), nullptr, nullptr);
    if (err < 0) {
        // avformat_open_input frees the context on failure.
        const bool unreadable = err == AVERROR(EACCES) || err == AVERROR(ENOENT) || err == AVERROR(EIO);
        SetLastError(unreadable ? EngineError::FileOpen : EngineError::Format,
            QStringLiteral("%1 is not audio FFmpeg knows").arg(path));
        return nullptr;
    }
    decoder->m_reader = std::make_unique<MediaReader>(format, sampleRate, channels);
    // On a false Start, null is returned and the decoder is destroyed along with its reader.
    if (!decoder->m_reader->Start(true, kPrimeByteLimit))
        return nullptr;
    return decoder;
}

FileDecoder::~FileDecoder() = default;

int FileDecoder::Read(float *out, int maxFrames)
{
    // Once aborted, every Read fails with Handle before the reader is touched, even if decoded
    // audio remains.
    if (m_aborted.load()) {
        SetLastError(EngineError::Handle, QStringLiteral("stopped"));
        return -1;
    }
    return m_reader->Read(out, maxFrames);
}

// The forwarders below use m_reader unchecked. Open returns a decoder only after setting it.
void FileDecoder::SetDecoding(bool decode) { m_reader->SetDecoding(decode); }

double FileDecoder::LengthSeconds() const { return m_reader->LengthSeconds(); }

double FileDecoder::PositionSeconds() const { return m_reader->PositionSeconds(); }

bool FileDecoder::Seek(double seconds) { return m_reader->Seek(seconds); }

int FileDecoder::SourceSampleRate() const { return m_reader->SourceSampleRate(); }

int FileDecoder::SourceBitRate() const { return m_reader->SourceBitRate(); }

bool FileDecoder::CanSeek() const { return m_reader->CanSeek(); }

} // namespace wc::engine
