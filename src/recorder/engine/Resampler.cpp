/*
 * Converts audio blocks to interleaved float at a chosen rate and channel count, using one
 * libswresample context. Init and InitFloat both go through Setup. Setup frees any old context,
 * builds the layouts and the mixing matrix, and records the input parameters that SameInput later
 * compares against. Convert appends to the caller's vector: it sizes the vector from
 * swr_get_out_samples, then trims it to what was actually produced. Flush drains the filter by
 * converting with no input until nothing comes out, and Reset drops history while keeping the
 * configuration.
 */
#include "recorder/engine/Resampler.h"

#include "recorder/engine/FfmpegLibrary.h"

namespace wc::engine {

namespace {

// Only a native-order layout carries a meaningful bit mask. Unspecified or custom orders give 0,
// so two such layouts with the same channel count compare equal in SameInput.
uint64_t LayoutMask(const AVChannelLayout &layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

} // namespace

Resampler::Resampler() = default;

Resampler::~Resampler() { Free(); }

void Resampler::Free()
{
    // Without a converter FFmpeg may never have been loaded.
    if (m_swr)
        ff::swr_free(&m_swr);
    // After Free, SameInput and the accessors report nothing. A failed Setup also leaves these
    // zeroed, since Setup calls Free first.
    m_inRate = m_outRate = m_inChannels = m_outChannels = 0;
    m_inFormat = -1;
    m_inMask = 0;
}

bool Resampler::Init(int inRate, const AVChannelLayout &inLayout, int inSampleFormat, int outRate, int outChannels)
{
    return Setup(inRate, inLayout, inSampleFormat, outRate, outChannels);
}

bool Resampler::InitFloat(int inRate, int inChannels, int outRate, int outChannels)
{
    // av_channel_layout_default below needs the library before Setup gets a chance to load it.
    if (!FfmpegLibrary::Load())
        return false;
    AVChannelLayout layout {};
    ff::av_channel_layout_default(&layout, inChannels);
    const bool ok = Setup(inRate, layout, AV_SAMPLE_FMT_FLT, outRate, outChannels);
    ff::av_channel_layout_uninit(&layout);
    return ok;
}

bool Resampler::SameInput(int inRate, const AVChannelLayout &inLayout, int inSampleFormat) const
{
    // Always false while no converter is set up, whatever parameters are passed.
    return m_swr && inRate == m_inRate && inSampleFormat == m_inFormat && inLayout.nb_channels == m_inChannels
        && LayoutMask(inLayout) == m_inMask;
}

bool Resampler::Setup(
    int inRate, const AVChannelLayout &inLayoutGiven, int inSampleFormat, int outRate, int outChannels)
{
    Free();
    // Bad parameters are rejected before FFmpeg is loaded, leaving the state as Free left it.
    if (inRate <= 0 || outRate <= 0 || inLayoutGiven.nb_channels <= 0 || outChannels <= 0)
        return false;
    if (!FfmpegLibrary::Load())
        return false;
    // Streams that do not say which channel is which get the usual layout for
    // their channel count.
    AVChannelLayout inLayout {};
    if (inLayoutGiven.order == AV_CHANNEL_ORDER_NATIVE)
        ff::av_channel_layout_copy(&inLayout, &inLayoutGiven);
    else
        ff::av_channel_layout_default(&inLayout, inLayoutGiven.nb_channels);
    AVChannelLayout outLayout {};
    ff::av_channel_layout_default(&outLayout, outChannels);

    // m_swr is null after Free, so this allocates a fresh context into it.
    int err = ff::swr_alloc_set_opts2(
        &m_swr, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout, AVSampleFormat(inSampleFormat), inRate, 0, nullptr);
    const int inChannels = inLayout.nb_channels;
    if (err >= 0) {
        ff::av_opt_set_double(m_swr, "rematrix_maxval", 1.0, 0);
        // FFmpeg's own matrices lower a mono source by 3 dB on each stereo
        // side and raise a folded-down stereo pair by 3 dB; the player wants
        // the level unchanged either way.
        if (inChannels == 1 && outChannels > 1) {
            // Each output channel takes the mono input at gain 1.0; for example, two outputs get
            // the matrix {1.0, 1.0}.
            std::vector<double> matrix(size_t(outChannels), 1.0);
            err = ff::swr_set_matrix(m_swr, matrix.data(), 1);
        } else if (inChannels == 2 && outChannels == 1 && LayoutMask(inLayout) == AV_CH_LAYOUT_STEREO) {
            const double matrix[2] = {0.5, 0.5};
            err = ff::swr_set_matrix(m_swr, matrix, 2);
        }
    }
    if (err >= 0)
        err = ff::swr_init(m_swr);
    // Compared with what callers pass in later, so the layout as given.
    const uint64_t mask = LayoutMask(inLayoutGiven);
    ff::av_channel_layout_uninit(&inLayout);
    ff::av_channel_layout_uninit(&outLayout);
    // A failure in allocation, in setting the matrix or in swr_init frees the context, so
    // IsInitialised reports false.
    if (err < 0) {
        ff::swr_free(&m_swr);
        return false;
    }
    m_inRate = inRate;
    m_inFormat = inSampleFormat;
    m_inChannels = inChannels;
    m_inMask = mask;
    m_outRate = outRate;
    m_outChannels = outChannels;
    return true;
}

int Resampler::Convert(const uint8_t *const *in, int inFrames, std::vector<float> &out)
{
    if (!m_swr)
        return -1;
    // This is the upper bound on output frames for the new input plus what is buffered. For
    // example, room 1024 with 2 output channels grows out by 2048 floats.
    const int room = ff::swr_get_out_samples(m_swr, inFrames);
    if (room < 0)
        return -1;
    const size_t oldSize = out.size();
    out.resize(oldSize + size_t(room) * m_outChannels);
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data() + oldSize);
    // swr_convert takes a non-const pointer array, hence the const_cast.
    const int done = ff::swr_convert(m_swr, &dst, room, const_cast<const uint8_t **>(in), inFrames);
    // A negative result leaves out at its old size and is returned unchanged.
    out.resize(oldSize + size_t(qMax(0, done)) * m_outChannels);
    return done;
}

int Resampler::ConvertFloat(const float *in, int inFrames, std::vector<float> &out)
{
    // Interleaved float is a single plane, so one pointer suffices.
    const uint8_t *planes[1] = {reinterpret_cast<const uint8_t *>(in)};
    return Convert(planes, inFrames, out);
}

int Resampler::Flush(std::vector<float> &out)
{
    if (!m_swr)
        return 0;
    int total = 0;
    for (;;) {
        // Null input with zero frames makes libswresample emit what it still holds. An error ends
        // the loop like an empty result, and total counts only frames actually appended.
        const int n = Convert(nullptr, 0, out);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

void Resampler::Reset()
{
    if (!m_swr)
        return;
    // Re-initialising drops the history and buffered input but keeps the
    // matrix and options.
    ff::swr_close(m_swr);
    ff::swr_init(m_swr);
}

} // namespace wc::engine
