#pragma once

#include <cstddef>
#include <vector>

namespace wc::engine {

// Decoded audio waiting to be read: interleaved float frames appended at the
// back and taken from the front, the way both readers of the engine
// (MediaReader, Mp3StreamReader) hand out what a decoder made in its own
// sizes.
//
// Threads: none of its own; the reader's decoding thread only.
class PcmFifo {
public:
    explicit PcmFifo(int channels);

    size_t Frames() const { return (m_samples.size() - m_head) / m_channels; }
    // The samples behind the ones not yet read, for a converter to append
    // to (or to take back what it appended last).
    std::vector<float> &Samples() { return m_samples; }
    // Frames of silence; the fractions of a frame add up over calls, so that
    // passing over many packets keeps the exact length.
    void AppendSilence(double frames);
    void Clear();
    // Copies up to `maxFrames` frames to `out` and drops them; the count.
    size_t Take(float *out, size_t maxFrames);

private:
    size_t m_channels;
    std::vector<float> m_samples;
    size_t m_head = 0; // samples already taken
    double m_silenceCarry = 0;
};

} // namespace wc::engine
