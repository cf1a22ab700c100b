/*
 * Turns a song into CD track audio on demand. Open counts the song's frames with one decoder and
 * discards it; Read later decodes with a second decoder, and Refill and ConvertBlock turn each
 * block into 16-bit little-endian PCM in m_pcm. Audio beyond the counted length is trimmed, and
 * Read pads the tail with silence up to Bytes(). m_bytesOut and m_aborted are atomics because
 * Percent and Abort are used from threads other than the one calling Read.
 */
#include "burning/CdAudioTrack.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/FileDecoder.h"
#include "recorder/engine/Mp3FileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wc {

namespace {
// Frames decoded per block; with two channels a block buffer holds 16384 floats.
constexpr int BlockFrames = 8192;

// The decoders scale 16-bit samples by 1/32768; scaling back by the same
// gives a 16-bit song back exactly.
qint16 ToSample(float value)
{
    // Example: 0.5 gives 16384; 1.0 gives 32768, which the clamp turns into 32767.
    const float scaled = std::round(value * 32768.0f);
    return qint16(std::clamp(scaled, -32768.0f, 32767.0f));
}
} // namespace

CdAudioTrack::CdAudioTrack() = default;
CdAudioTrack::~CdAudioTrack() = default;

std::unique_ptr<engine::IDecoder> CdAudioTrack::OpenDecoder(const QString &file)
{
    std::unique_ptr<engine::IDecoder> decoder = engine::Mp3FileDecoder::Open(file, SampleRate, Channels);
    // FileDecoder is tried only when the MP3 decoder returns null.
    if (!decoder)
        decoder = engine::FileDecoder::Open(file, SampleRate, Channels);
    return decoder;
}

bool CdAudioTrack::Open(const QString &file)
{
    m_file = file;
    m_frames = 0;
    m_decoder.reset();
    // A separate decoder counts the frames, and m_decoder stays empty, so the first Refill opens a
    // fresh decoder from the start of the song.
    std::unique_ptr<engine::IDecoder> counter = OpenDecoder(file);
    if (!counter) {
        m_error = QStringLiteral("cannot decode %1: %2").arg(file, engine::LastErrorDetail());
        return false;
    }
    counter->SetDecoding(false);
    std::vector<float> block(size_t(BlockFrames) * Channels);
    int read = 0;
    while ((read = counter->Read(block.data(), BlockFrames)) > 0)
        m_frames += read;
    // A read error or an empty song fails Open and leaves Frames() at 0.
    if (read < 0 || m_frames == 0) {
        m_error = QStringLiteral("cannot decode %1").arg(file);
        m_frames = 0;
        return false;
    }
    m_bytesOut = 0;
    return true;
}

void CdAudioTrack::ConvertBlock(const float *samples, int frames)
{
    // Bytes still allowed into the buffer: the song's frame bytes minus those handed out and those
    // buffered but not yet read. Example: 1000 frames with 3000 bytes out and nothing buffered
    // leaves 1000 bytes, so at most 250 frames of the block are kept.
    const qint64 left = m_frames * FrameBytes - m_bytesOut - qint64(m_pcm.size() - m_pcmOffset);
    const int keep = int(std::min<qint64>(frames, std::max<qint64>(0, left / FrameBytes)));
    const size_t start = m_pcm.size();
    m_pcm.resize(start + size_t(keep) * FrameBytes);
    char *out = m_pcm.data() + start;
    // Samples stay interleaved as decoded, each written low byte first.
    for (int i = 0; i < keep * Channels; ++i) {
        const qint16 sample = ToSample(samples[i]);
        out[2 * i] = char(sample & 0xff);
        out[2 * i + 1] = char((sample >> 8) & 0xff);
    }
}

// Converts the next block of decoded audio into m_pcm. False when the
// decoder failed; at its end nothing is added and m_decoderEnded is set.
bool CdAudioTrack::Refill()
{
    // Read calls Refill only once the buffer is fully consumed, so clearing it loses nothing.
    m_pcm.clear();
    m_pcmOffset = 0;
    if (m_decoderEnded)
        return true;
    if (!m_decoder) {
        m_decoder = OpenDecoder(m_file);
        if (!m_decoder) {
            m_error = QStringLiteral("cannot decode %1: %2").arg(m_file, engine::LastErrorDetail());
            return false;
        }
    }
    std::vector<float> block(size_t(BlockFrames) * Channels);
    const int read = m_decoder->Read(block.data(), BlockFrames);
    if (read < 0) {
        m_error = QStringLiteral("decoding %1 failed: %2").arg(m_file, engine::LastErrorDetail());
        return false;
    }
    // A zero-frame read marks the end; later calls return true with an empty buffer.
    if (read == 0)
        m_decoderEnded = true;
    else
        ConvertBlock(block.data(), read);
    return true;
}

int CdAudioTrack::Read(char *out, int size)
{
    if (m_aborted)
        return -1;
    // At the end the first call returns 0, and the call after that rewinds and starts the track
    // over.
    if (m_bytesOut >= Bytes()) {
        if (!m_endTold) {
            m_endTold = true;
            return 0;
        }
        // Once more from the start: a burner may read a track twice.
        m_decoder.reset();
        m_decoderEnded = false;
        m_endTold = false;
        m_pcm.clear();
        m_pcmOffset = 0;
        m_bytesOut = 0;
        m_reportedPercent = -1;
    }
    int written = 0;
    // wanted never exceeds what is left of the track, so the total handed out is exactly Bytes().
    const int wanted = int(std::min<qint64>(size, Bytes() - m_bytesOut));
    while (written < wanted) {
        if (m_aborted)
            return -1;
        if (m_pcmOffset == m_pcm.size()) {
            if (!Refill())
                return -1;
            if (m_decoderEnded && m_pcm.empty()) {
                // The song is over: the rest of the track is silence.
                std::memset(out + written, 0, size_t(wanted - written));
                written = wanted;
                break;
            }
        }
        const int take = int(std::min<size_t>(size_t(wanted - written), m_pcm.size() - m_pcmOffset));
        std::memcpy(out + written, m_pcm.data() + m_pcmOffset, size_t(take));
        m_pcmOffset += size_t(take);
        written += take;
    }
    m_bytesOut += written;
    Report();
    return written;
}

void CdAudioTrack::Report()
{
    // Reports only when the whole percent changes: 41.2 and then 41.9 make one call, and OnDecoded
    // still receives the exact value.
    const int percent = int(Percent());
    if (percent == m_reportedPercent)
        return;
    m_reportedPercent = percent;
    if (OnDecoded)
        OnDecoded(Percent());
}

double CdAudioTrack::Percent() const
{
    const qint64 bytes = Bytes();
    // A track of zero bytes reports 0 instead of dividing by zero.
    return bytes > 0 ? 100.0 * double(m_bytesOut.load()) / double(bytes) : 0.0;
}

// The reader sees the flag between two blocks of decoding (a fraction of
// a second of audio each).
void CdAudioTrack::Abort() { m_aborted = true; }

} // namespace wc
