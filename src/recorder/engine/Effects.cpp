#include "recorder/engine/Effects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace wc::engine {

qint32 FloatWord(float value) { return std::bit_cast<qint32>(value); }

float WordFloat(qint32 word) { return std::bit_cast<float>(word); }

namespace {

// A non-finite value from a garbled block must not reach a filter.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

float Clamped(float value, float lo, float hi, float fallback) { return std::clamp(Finite(value, fallback), lo, hi); }

// Values decaying in a feedback loop end up as denormals, which cost a
// hundred times the work on x86; below this they are inaudible anyway.
inline float Flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

inline double Flush(double v) { return std::fabs(v) < 1e-30 ? 0.0 : v; }

bool Supported(int frames, int channels, int sampleRate)
{
    return frames > 0 && channels > 0 && channels <= kMaxChannels && sampleRate > 0 && sampleRate <= kMaxSampleRate;
}

} // namespace

// ---------------------------------------------------------------------------

EqualizerDsp::EqualizerDsp(const EqualizerParams &params)
    : m_params(params)
    , m_active(params)
{
}

EqualizerParams EqualizerDsp::FromBlock(const EffectParamBlock &block)
{
    EqualizerParams p;
    p.band = block.words[0];
    p.sampleRate = block.words[1];
    p.bandwidth = WordFloat(block.words[2]);
    p.centre = WordFloat(block.words[4]);
    p.gain = WordFloat(block.words[5]);
    return p;
}

EffectParamBlock EqualizerDsp::ToBlock(const EqualizerParams &params)
{
    EffectParamBlock block;
    block.words[0] = params.band;
    block.words[1] = params.sampleRate;
    block.words[2] = FloatWord(params.bandwidth);
    block.words[3] = FloatWord(0.0f);
    block.words[4] = FloatWord(params.centre);
    block.words[5] = FloatWord(params.gain);
    return block;
}

// The peaking response of the well-known audio EQ cookbook (exactly `gain`
// at the centre, half of it in dB at the band edges, unity far away), built
// as a trapezoidal state-variable filter. Its state is the charge of two
// integrators rather than past samples, so when a slider moves the gain or the
// centre while playing the filter just glides on; a direct-form biquad jumping
// from a 16 kHz to a 63 Hz band rings at fifty times full scale.
void EqualizerDsp::Design(int sampleRate)
{
    m_m1 = 0.0;
    const double centre = Finite(m_active.centre, 0.0f);
    const double gain = Clamped(m_active.gain, -15.0f, 15.0f, 0.0f);
    const double octaves = Clamped(m_active.bandwidth, 0.1f, 36.0f, 12.0f) / 12.0;
    // A band it cannot reach leaves the sound alone; the integrators keep
    // their last tuning and keep running, so a later valid band starts smoothly.
    if (centre <= 0.0 || centre >= 0.49 * sampleRate)
        return;
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    // w0 / sin(w0) undoes the bilinear transform's squeezing of the band
    // towards the top of the spectrum.
    const double invQ = 2.0 * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / std::sin(w0));
    const double a = std::pow(10.0, gain / 40.0);
    const double g = std::tan(w0 / 2.0);
    const double k = invQ / a;
    m_a1 = 1.0 / (1.0 + g * (g + k));
    m_a2 = g * m_a1;
    m_a3 = g * m_a2;
    m_m1 = k * (a * a - 1.0);
}

void EqualizerDsp::Process(float *interleaved, int frames, int channels, int sampleRate)
{
    if (!Supported(frames, channels, sampleRate))
        return;
    bool redesign = m_params.Fetch(m_active, m_seen);
    if (sampleRate != m_rate || channels != m_channels) {
        m_rate = sampleRate;
        m_channels = channels;
        std::fill(std::begin(m_state), std::end(m_state), State {});
        redesign = true;
    }
    if (redesign)
        Design(sampleRate);
    // Double precision: at 63 Hz and 44.1 kHz the band is a hair's breadth
    // of the spectrum, and float state would add audible noise.
    for (int c = 0; c < channels; ++c) {
        State &st = m_state[c];
        float *p = interleaved + c;
        for (int i = 0; i < frames; ++i, p += channels) {
            const double v0 = *p;
            const double v3 = v0 - st.ic2;
            const double v1 = m_a1 * st.ic1 + m_a2 * v3; // band-pass
            const double v2 = st.ic2 + m_a2 * st.ic1 + m_a3 * v3;
            st.ic1 = 2.0 * v1 - st.ic1;
            st.ic2 = 2.0 * v2 - st.ic2;
            *p = float(v0 + m_m1 * v1);
        }
        st.ic1 = Flush(st.ic1);
        st.ic2 = Flush(st.ic2);
    }
}

// ---------------------------------------------------------------------------

EchoDsp::EchoDsp(const EchoParams &params)
    : m_params(params)
    , m_active(params)
    ,
    // Two channels at 96 kHz for the longest delay; more channels or a
    // higher rate get a proportionally shorter longest delay.
    m_buffer(size_t((kEchoMaxDelayMs / 1000.0f * 96000.0f + 1.0f) * 2.0f), 0.0f)
{
}

EchoParams EchoDsp::FromBlock(const EffectParamBlock &block)
{
    EchoParams p;
    p.level = WordFloat(block.words[0]);
    p.delayMs = float(block.words[1]) / 10.0f;
    p.feedback = Clamped(p.level, 0.0f, 1.0f, 0.0f) / 2.0f;
    return p;
}

EffectParamBlock EchoDsp::ToBlock(const EchoParams &params)
{
    EffectParamBlock block;
    block.words[0] = FloatWord(params.level);
    block.words[1] = qint32(std::lround(Finite(params.delayMs, 0.0f) * 10.0f));
    return block;
}

void EchoDsp::Process(float *interleaved, int frames, int channels, int sampleRate)
{
    if (!Supported(frames, channels, sampleRate))
        return;
    m_params.Fetch(m_active, m_seen);
    if (sampleRate != m_rate || channels != m_channels) {
        m_rate = sampleRate;
        m_channels = channels;
        m_capacityFrames = qsizetype(m_buffer.size()) / channels;
        m_write = 0;
        std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
    }
    const float level = Clamped(m_active.level, 0.0f, 1.0f, 0.0f);
    const float feedback = Clamped(m_active.feedback, 0.0f, 0.95f, 0.0f);
    const double delayMs = Clamped(m_active.delayMs, 1.0f, kEchoMaxDelayMs, 1.0f);
    const qsizetype delay = std::clamp<qsizetype>(std::llround(delayMs * sampleRate / 1000.0), 1, m_capacityFrames - 1);
    float *ring = m_buffer.data();
    qsizetype read = (m_write - delay + m_capacityFrames) % m_capacityFrames;
    for (int i = 0; i < frames; ++i) {
        float *frame = interleaved + qsizetype(i) * channels;
        float *in = ring + m_write * channels;
        const float *out = ring + read * channels;
        for (int c = 0; c < channels; ++c) {
            const float x = frame[c];
            const float d = out[c];
            frame[c] = x + level * d;
            in[c] = Flush(x + feedback * d);
        }
        if (++m_write == m_capacityFrames)
            m_write = 0;
        if (++read == m_capacityFrames)
            read = 0;
    }
}

// ---------------------------------------------------------------------------

FlangerDsp::FlangerDsp(const FlangerParams &params)
    : m_params(params)
    , m_active(params)
    , m_buffer(size_t(kMaxChannels) * kRing, 0.0f)
{
}

FlangerParams FlangerDsp::FromBlock(const EffectParamBlock &block)
{
    FlangerParams p;
    p.wetDry = WordFloat(block.words[0]);
    p.speed = WordFloat(block.words[1]);
    return p;
}

EffectParamBlock FlangerDsp::ToBlock(const FlangerParams &params)
{
    EffectParamBlock block;
    block.words[0] = FloatWord(params.wetDry);
    block.words[1] = FloatWord(params.speed);
    return block;
}

void FlangerDsp::Process(float *interleaved, int frames, int channels, int sampleRate)
{
    if (!Supported(frames, channels, sampleRate))
        return;
    m_params.Fetch(m_active, m_seen);
    if (sampleRate != m_rate || channels != m_channels) {
        m_rate = sampleRate;
        m_channels = channels;
        m_write = 0;
        m_delayMs = kFlangerMinDelayMs;
        m_direction = 1.0;
        std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
    }
    const float wet = Clamped(m_active.wetDry, 0.0f, 1.0f, 0.5f);
    const float feedback = Clamped(m_active.feedback, 0.0f, 0.9f, 0.0f);
    // The delay moves `speed` ms per ms of sound, i.e. that many samples per sample.
    const double stepMs = double(Clamped(m_active.speed, 0.0f, 0.05f, 0.0f)) * 1000.0 / sampleRate;
    const double samplesPerMs = sampleRate / 1000.0;
    constexpr int mask = kRing - 1;
    for (int i = 0; i < frames; ++i) {
        // At least one sample back, so the newest sample is never read before it is written.
        const double back = std::max(m_delayMs * samplesPerMs, 1.0);
        const double pos = double(m_write) - back + kRing;
        const int i0 = int(pos);
        const auto frac = float(pos - i0);
        float *frame = interleaved + qsizetype(i) * channels;
        for (int c = 0; c < channels; ++c) {
            float *ring = m_buffer.data() + qsizetype(c) * kRing;
            const float d = ring[i0 & mask] * (1.0f - frac) + ring[(i0 + 1) & mask] * frac;
            const float x = frame[c];
            ring[m_write] = Flush(x + feedback * d);
            frame[c] = (1.0f - wet) * x + wet * d;
        }
        m_write = (m_write + 1) & mask;
        m_delayMs += m_direction * stepMs;
        if (m_delayMs >= kFlangerMaxDelayMs) {
            m_delayMs = kFlangerMaxDelayMs;
            m_direction = -1.0;
        } else if (m_delayMs <= kFlangerMinDelayMs) {
            m_delayMs = kFlangerMinDelayMs;
            m_direction = 1.0;
        }
    }
}

// ---------------------------------------------------------------------------

namespace {

// Line lengths in samples at 44.1 kHz: mutually prime-ish so the combs'
// echoes do not pile up; the right tank's lines are longer by kSpread to
// decorrelate the sides.
constexpr int kCombTuning[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassTuning[] = {556, 441, 341, 225};
constexpr int kSpread = 23;
constexpr double kTuningRate = 44100.0;
// The combs sum eight feedback paths; scaling the input keeps the tank near
// unity loudness for a mid-size room.
constexpr float kInputGain = 0.015f;
constexpr float kAllpassFeedback = 0.5f;

int LineLength(int tuning, int tank, double rate)
{
    return std::max(1, int(std::lround((tuning + tank * kSpread) * rate / kTuningRate)));
}

} // namespace

ReverbDsp::ReverbDsp(const ReverbParams &params)
    : m_params(params)
    , m_active(params)
{
    static_assert(std::size(kCombTuning) == kCombs && std::size(kAllpassTuning) == kAllpasses);
    size_t total = 0;
    for (int t = 0; t < 2; ++t) {
        for (int tuning : kCombTuning)
            total += size_t(LineLength(tuning, t, kMaxSampleRate));
        for (int tuning : kAllpassTuning)
            total += size_t(LineLength(tuning, t, kMaxSampleRate));
    }
    m_memory.assign(total, 0.0f);
    float *next = m_memory.data();
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < kCombs; ++k) {
            m_tanks[t].combs[k].data = next;
            next += LineLength(kCombTuning[k], t, kMaxSampleRate);
        }
        for (int k = 0; k < kAllpasses; ++k) {
            m_tanks[t].allpasses[k].data = next;
            next += LineLength(kAllpassTuning[k], t, kMaxSampleRate);
        }
    }
}

ReverbParams ReverbDsp::FromBlock(const EffectParamBlock &block)
{
    ReverbParams p;
    p.level = WordFloat(block.words[0]);
    p.decayMs = float(block.words[1]) / 10.0f;
    return p;
}

EffectParamBlock ReverbDsp::ToBlock(const ReverbParams &params)
{
    EffectParamBlock block;
    block.words[0] = FloatWord(params.level);
    block.words[1] = qint32(std::lround(Finite(params.decayMs, 0.0f) * 10.0f));
    return block;
}

void ReverbDsp::Layout(int sampleRate)
{
    std::fill(m_memory.begin(), m_memory.end(), 0.0f);
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < kCombs; ++k) {
            Line &line = m_tanks[t].combs[k];
            line.length = LineLength(kCombTuning[k], t, sampleRate);
            line.pos = 0;
            line.store = 0.0f;
        }
        for (int k = 0; k < kAllpasses; ++k) {
            Line &line = m_tanks[t].allpasses[k];
            line.length = LineLength(kAllpassTuning[k], t, sampleRate);
            line.pos = 0;
            line.feedback = kAllpassFeedback;
        }
    }
}

// Each comb loses 60 dB over the decay time: a round trip of L samples at
// rate R takes L / R seconds, so its gain is 10^(-3 * L / (R * T)).
void ReverbDsp::Tune()
{
    const double decay = Clamped(m_active.decayMs, 10.0f, 10000.0f, 700.0f) / 1000.0;
    for (Tank &tank : m_tanks)
        for (Line &comb : tank.combs)
            comb.feedback = float(std::pow(10.0, -3.0 * comb.length / (m_rate * decay)));
}

void ReverbDsp::Process(float *interleaved, int frames, int channels, int sampleRate)
{
    if (!Supported(frames, channels, sampleRate))
        return;
    bool retune = m_params.Fetch(m_active, m_seen);
    if (sampleRate != m_rate || channels != m_channels) {
        m_rate = sampleRate;
        m_channels = channels;
        Layout(sampleRate);
        retune = true;
    }
    if (retune)
        Tune();
    const float level = Clamped(m_active.level, 0.0f, 1.0f, 0.0f);
    const float damp = Clamped(m_active.damping, 0.0f, 0.9f, 0.25f);
    const int tanks = channels >= 2 ? 2 : 1;
    const float inputScale = kInputGain / float(channels);
    for (int i = 0; i < frames; ++i) {
        float *frame = interleaved + qsizetype(i) * channels;
        float input = 0.0f;
        for (int c = 0; c < channels; ++c)
            input += frame[c];
        input *= inputScale;
        float wet[2] = {0.0f, 0.0f};
        for (int t = 0; t < tanks; ++t) {
            Tank &tank = m_tanks[t];
            float sum = 0.0f;
            for (Line &comb : tank.combs) {
                const float out = comb.data[comb.pos];
                // One-pole low-pass in the loop: highs die sooner, as in a real room.
                comb.store = Flush(out * (1.0f - damp) + comb.store * damp);
                comb.data[comb.pos] = Flush(input + comb.store * comb.feedback);
                if (++comb.pos == comb.length)
                    comb.pos = 0;
                sum += out;
            }
            for (Line &ap : tank.allpasses) {
                const float buffered = ap.data[ap.pos];
                ap.data[ap.pos] = Flush(sum + buffered * ap.feedback);
                if (++ap.pos == ap.length)
                    ap.pos = 0;
                sum = buffered - sum;
            }
            wet[t] = sum;
        }
        for (int c = 0; c < channels; ++c)
            frame[c] += level * wet[tanks == 2 ? c % 2 : 0];
    }
}

} // namespace wc::engine
