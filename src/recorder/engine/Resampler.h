#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

struct SwrContext;
struct AVChannelLayout;

namespace wc::engine {

// Sample rate, channel count and sample format conversion with libswresample,
// always producing interleaved float. Keeps the filter's history between
// calls, so a stream converted block by block has no seams.
//
// Level rules the engine relies on: mono fans out to every output channel at
// full level, stereo folds down to mono as the average of the two, and other
// layouts use FFmpeg's matrices kept from clipping.
//
// Not thread-safe: one owner thread.
class Resampler {
public:
    Resampler();
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // From decoded FFmpeg frames (any AVSampleFormat, any layout).
    bool Init(int inRate, const AVChannelLayout &inLayout, int inSampleFormat, int outRate, int outChannels);
    // From interleaved float.
    bool InitFloat(int inRate, int inChannels, int outRate, int outChannels);
    bool IsInitialised() const { return m_swr != nullptr; }
    // Whether Init with these input parameters would set up the same thing.
    bool SameInput(int inRate, const AVChannelLayout &inLayout, int inSampleFormat) const;

    // Converts and appends to `out`; returns the frames appended, -1 on error.
    // `in` is FFmpeg's plane array (one pointer for interleaved formats).
    int Convert(const uint8_t *const *in, int inFrames, std::vector<float> &out);
    int ConvertFloat(const float *in, int inFrames, std::vector<float> &out);
    // Appends what is still inside the filter at the end of a stream.
    int Flush(std::vector<float> &out);
    // Drops buffered samples (after a seek).
    void Reset();
    // Lets the converter go; IsInitialised is false until the next Init.
    void Free();

    int InRate() const { return m_inRate; }
    int OutRate() const { return m_outRate; }
    int OutChannels() const { return m_outChannels; }

private:
    bool Setup(int inRate, const AVChannelLayout &inLayout, int inSampleFormat, int outRate, int outChannels);

    SwrContext *m_swr = nullptr;
    int m_inRate = 0;
    int m_inFormat = -1;
    int m_inChannels = 0;
    uint64_t m_inMask = 0;
    int m_outRate = 0;
    int m_outChannels = 0;
};

} // namespace wc::engine
