#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace wc {

namespace engine {
class IDecoder;
}

// One song as the audio of a CD track: 44.1 kHz, 16-bit little-endian
// stereo samples in sectors of 2352 bytes (588 frames), the last sector
// filled up with silence. The song is decoded by the engine's decoders
// (libmpg123 for MP3, FFmpeg for anything else) while the track is read,
// so a burn needs no room for decoded audio on disk.
//
// Threads: Open on any thread; Read by one thread at a time (the burner's
// writer); Abort and the figures from any thread.
class CdAudioTrack {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    static constexpr int FrameBytes = 4;
    static constexpr int SectorFrames = 588;
    static constexpr int SectorBytes = SectorFrames * FrameBytes;
    static constexpr int SectorsPerSecond = 75;

    CdAudioTrack();
    ~CdAudioTrack();
    CdAudioTrack(const CdAudioTrack &) = delete;
    CdAudioTrack &operator=(const CdAudioTrack &) = delete;

    // Opens the song and learns its exact length by a pass over it that
    // reads the frames without decoding them (a few milliseconds per song).
    // Blocks. False with the reason in Error() when it cannot be decoded.
    bool Open(const QString &file);

    const QString &File() const { return m_file; }
    const QString &Error() const { return m_error; }
    // Audio frames of the song, and the track's whole sectors and bytes.
    qint64 Frames() const { return m_frames; }
    qint64 Sectors() const { return (m_frames + SectorFrames - 1) / SectorFrames; }
    qint64 Bytes() const { return Sectors() * SectorBytes; }
    double Seconds() const { return double(m_frames) / SampleRate; }

    // Hands out the next bytes of the track, decoding as needed: exactly
    // Bytes() in all, whatever the decoder yields (missing audio at the end
    // becomes silence, audio beyond the counted length is dropped). Returns
    // the bytes written to out, 0 at the end, -1 when decoding failed or
    // the track was aborted. Reading again after the end was told starts
    // over.
    int Read(char *out, int size);
    // Share of the track handed out, 0-100.
    double Percent() const;
    // Makes the running and every later Read return -1.
    void Abort();

    // Called by Read (on the reading thread) when the share read grew by a
    // whole percent, and once at 100.
    std::function<void(double percent)> OnDecoded;

    // Opens a decoder for a song at CD audio's rate and channel count:
    // libmpg123 for MP3, FFmpeg for anything else. Null when neither can.
    static std::unique_ptr<engine::IDecoder> OpenDecoder(const QString &file);

private:
    bool Refill();
    void ConvertBlock(const float *samples, int frames);
    void Report();

    QString m_file;
    QString m_error;
    qint64 m_frames = 0;
    std::unique_ptr<engine::IDecoder> m_decoder;
    std::vector<char> m_pcm; // converted, not yet handed out
    size_t m_pcmOffset = 0;
    std::atomic<qint64> m_bytesOut {0};
    std::atomic<bool> m_aborted {false};
    bool m_decoderEnded = false;
    bool m_endTold = false;
    int m_reportedPercent = -1;
};

} // namespace wc
