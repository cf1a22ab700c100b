/*
 * Measures one song's loudness and peak. The song's own rate and channel count are read from its
 * MPEG header, and a decoder is opened at that format: Mp3FileDecoder first, FileDecoder when it
 * cannot open the file. Every decoded block of float frames is fed into a libebur128 state. That
 * state outlives Measure inside the meter, so AlbumLoudness can gate the blocks of all measured
 * songs together; a failed Measure leaves no state.
 */
#include "gain/LoudnessMeter.h"

#include "metadata/MPEGaudio.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/FileDecoder.h"
#include "recorder/engine/Mp3FileDecoder.h"

#include <ebur128.h>

#include <cmath>

namespace wc {

namespace {

struct SourceFormat {
    // Used when the header cannot be read or gives no sample rate.
    int sampleRate = 44100;
    int channels = 2;
};

// Measured at the song's own rate and channel count: resampling would move
// the peak, and a mono song read as two channels would measure 3 LU louder.
SourceFormat FormatOf(const QString &file)
{
    TMPEGaudio analyser;
    SourceFormat format;
    if (analyser.LoadFromFile(file) && analyser.SampleRate() > 0) {
        format.sampleRate = analyser.SampleRate();
        // Any channel mode other than Mono is measured as two channels.
        format.channels = analyser.ChannelMode() == QLatin1String("Mono") ? 1 : 2;
    }
    return format;
}

std::unique_ptr<engine::IDecoder> OpenDecoder(const QString &file, SourceFormat &format)
{
    // The format is fixed before either decoder opens, so the decoded frames match the rate and
    // channels the meter is set up with.
    format = FormatOf(file);
    std::unique_ptr<engine::IDecoder> decoder = engine::Mp3FileDecoder::Open(file, format.sampleRate, format.channels);
    if (!decoder)
        decoder = engine::FileDecoder::Open(file, format.sampleRate, format.channels);
    return decoder;
}

} // namespace

// Kept after measuring: the album's loudness is gated over the blocks of
// all its songs.
struct LoudnessMeter::State {
    explicit State(ebur128_state *state)
        : meter(state)
    {
    }
    ~State() { ebur128_destroy(&meter); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    ebur128_state *meter;
};

LoudnessMeter::LoudnessMeter() = default;
LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter &&) noexcept = default;
LoudnessMeter &LoudnessMeter::operator=(LoudnessMeter &&) noexcept = default;

bool LoudnessMeter::Measure(const QString &file)
{
    // Cleared first so that a failed call keeps nothing of the previous song and AlbumLoudness
    // passes this meter over.
    m_state.reset();
    m_loudness = m_peak = m_seconds = 0;
    SourceFormat format;
    const std::unique_ptr<engine::IDecoder> decoder = OpenDecoder(file, format);
    if (!decoder) {
        m_error = QStringLiteral("cannot decode %1: %2").arg(file, engine::LastErrorDetail());
        return false;
    }
    ebur128_state *meter = ebur128_init(
        unsigned(format.channels), unsigned(format.sampleRate), EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (!meter) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    m_state = std::make_unique<State>(meter);
    constexpr int BlockFrames = 16384;
    // Interleaved: a stereo song gives 16384 × 2 = 32768 floats per block.
    std::vector<float> block(size_t(BlockFrames) * size_t(format.channels));
    qint64 frames = 0;
    int read = 0;
    // Read returns the frames it decoded; 0 ends the loop and a negative count is a decoding
    // error.
    while ((read = decoder->Read(block.data(), BlockFrames)) > 0) {
        ebur128_add_frames_float(m_state->meter, block.data(), size_t(read));
        frames += read;
    }
    if (read < 0 || frames == 0) {
        m_error = QStringLiteral("cannot decode %1").arg(file);
        m_state.reset();
        return false;
    }
    // For example 1,323,000 frames at 44100 Hz give 30 seconds.
    m_seconds = double(frames) / format.sampleRate;
    ebur128_loudness_global(m_state->meter, &m_loudness);
    for (int channel = 0; channel < format.channels; ++channel) {
        double peak = 0;
        ebur128_sample_peak(m_state->meter, unsigned(channel), &peak);
        m_peak = std::max(m_peak, peak);
    }
    return true;
}

double LoudnessMeter::AlbumLoudness(const std::vector<LoudnessMeter> &meters)
{
    std::vector<ebur128_state *> states;
    for (const LoudnessMeter &meter : meters) {
        if (meter.m_state)
            states.push_back(meter.m_state->meter);
    }
    double loudness = -HUGE_VAL;
    if (!states.empty())
        ebur128_loudness_global_multiple(states.data(), states.size(), &loudness);
    return loudness;
}

} // namespace wc
