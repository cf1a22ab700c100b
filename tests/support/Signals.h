#pragma once

#include <QByteArray>

#include <vector>

// Test signals and measurements. PCM here is always interleaved float32,
// full scale = 1.0, the format the engine processes.
namespace wc::test {

// A sine of `amplitude` (1.0 = full scale) on every channel, phase 0 at the start.
std::vector<float> Sine(double hz, double seconds, int rate, int channels, double amplitude);
std::vector<float> Silence(double seconds, int rate, int channels);
// Appends b to a (same channel layout assumed); returns a.
std::vector<float> &Append(std::vector<float> &a, const std::vector<float> &b);

// The same samples on both channels of an interleaved stereo signal.
std::vector<float> DualMono(const std::vector<float> &mono);

// Signed 16-bit little-endian samples, clipped, rounded to nearest.
QByteArray ToS16le(const std::vector<float> &pcm);

// Encodes with the command-line lame (found on PATH) as constant bit rate MP3, without the
// leading info tag frame, so every frame has the nominal size and
// bytes / (kbps * 125) is the playing time. Joint stereo for 2 channels,
// mono for 1. Empty on failure (lame missing, unsupported rate).
QByteArray EncodeMp3(const std::vector<float> &pcm, int rate, int channels, int kbps);

// A canonical 44-byte-header RIFF/WAVE file with 16-bit PCM.
QByteArray MakeWav(const std::vector<float> &pcm, int rate, int channels);

// The frequency of the strongest spectral peak of the channel mix, in Hz,
// accurate to well under 1 % for tones above ~40 Hz and at least ~50 ms of
// signal. Uses at most the first 65536 frames; 0 for silence or < 64 frames.
double DominantFrequency(const float *pcm, int frames, int channels, int rate);
inline double DominantFrequency(const std::vector<float> &pcm, int channels, int rate)
{
    return DominantFrequency(pcm.data(), int(pcm.size() / size_t(channels)), channels, rate);
}

// Level of all samples of all channels in dB relative to full scale: RMS
// (a full-scale sine gives -3.01 dB) and absolute peak. Silence gives -200.
constexpr double kSilenceDb = -200.0;
double RmsDb(const float *pcm, int frames, int channels);
double PeakDb(const float *pcm, int frames, int channels);
inline double RmsDb(const std::vector<float> &pcm, int channels)
{
    return RmsDb(pcm.data(), int(pcm.size() / size_t(channels)), channels);
}
inline double PeakDb(const std::vector<float> &pcm, int channels)
{
    return PeakDb(pcm.data(), int(pcm.size() / size_t(channels)), channels);
}

} // namespace wc::test
