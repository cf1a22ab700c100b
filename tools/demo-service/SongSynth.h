#pragma once

#include <QString>

#include <vector>

namespace wc::demo {

constexpr int kSongSampleRate = 44100;
constexpr int kSongChannels = 2;

// A little melody of `seconds` length (interleaved stereo float, 44.1 kHz,
// full scale = 1.0), the same for the same artist and title on every run,
// and audibly different for different ones. Music peaks near
// -10 dBFS, fades in over 0.5 s and out over 1.5 s, and ends with 0.8 s of
// faint noise (about -70 dBFS, never digital zero) so that a recorder sees
// a quiet gap between songs. Very short songs shrink the fades to fit.
//
// Pure computation, any thread; a few milliseconds per second of audio.
std::vector<float> SynthesizeSong(const QString &artist, const QString &title, double seconds);

} // namespace wc::demo
