#pragma once

#include "recorder/engine/Channel.h" // IDsp

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <vector>

// Sound effects for a channel's chain: a one-band parametric equaliser, echo,
// flanger and reverb. Each is an IDsp working in place on interleaved float.
//
// Threading: SetParams may be called from any thread while Process runs on
// the pump thread. Process never blocks on a parameter update (it picks the
// new values up at the next block when the setter holds the lock) and never
// allocates: every buffer is sized in the constructor for up to kMaxChannels
// channels at up to kMaxSampleRate. Blocks in a format beyond that pass through
// untouched. A change of sample rate or channel count clears the effect's memory.
namespace wc::engine {

constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 192000;

// The parameter block the player hands to every effect kind: six 32-bit
// words, integers as they are, floats by their bit pattern.
struct EffectParamBlock {
    qint32 words[6] = {};
};
qint32 FloatWord(float value);
float WordFloat(qint32 word);

namespace detail {

// Parameters shared between the setting thread and the audio thread.
template<class T> class ParamBox {
public:
    explicit ParamBox(const T &value)
        : m_value(value)
    {
    }
    void Set(const T &value)
    {
        std::lock_guard lock(m_mutex);
        m_value = value;
        m_version.fetch_add(1, std::memory_order_release);
    }
    T Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    // Audio thread: copies the values when they changed since `seen`; gives
    // up instead of waiting when a setter holds the lock.
    bool Fetch(T &out, quint32 &seen)
    {
        if (m_version.load(std::memory_order_acquire) == seen)
            return false;
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        out = m_value;
        seen = m_version.load(std::memory_order_relaxed);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
    std::atomic<quint32> m_version {1};
};

} // namespace detail

// ---------------------------------------------------------------------------
// One band of a parametric equaliser (a peaking filter). A full equaliser is
// one instance per band in the chain.
//
// Block words: 0 band index (int, carried for the player), 1 sample rate (int,
// carried; the filter is always designed for the rate it actually runs at),
// 2 bandwidth in semitones (float), 3 unused (float 0), 4 centre frequency in
// Hz (float), 5 gain in dB (float).
struct EqualizerParams {
    int band = 0;
    int sampleRate = 44100;
    float bandwidth = 12.0f; // semitones between the half-gain points, 0.1..36
    float centre = 1000.0f;  // Hz; a band at or above half the sample rate does nothing
    float gain = 0.0f;       // dB, -15..+15
};

class EqualizerDsp final : public IDsp {
public:
    explicit EqualizerDsp(const EqualizerParams &params = {});
    void SetParams(const EqualizerParams &params) { m_params.Set(params); }
    void SetParams(const EffectParamBlock &block) { SetParams(FromBlock(block)); }
    EqualizerParams Params() const { return m_params.Get(); }
    EffectParamBlock ParamBlock() const { return ToBlock(Params()); }
    static EqualizerParams FromBlock(const EffectParamBlock &block);
    static EffectParamBlock ToBlock(const EqualizerParams &params);

    void Process(float *interleaved, int frames, int channels, int sampleRate) override;

private:
    void Design(int sampleRate);

    detail::ParamBox<EqualizerParams> m_params;
    quint32 m_seen = 0;
    EqualizerParams m_active;
    int m_rate = 0;
    int m_channels = 0;
    // Tuned to 1 kHz at 44.1 kHz, one octave wide, until the first valid band arrives.
    double m_a1 = 0.9472, m_a2 = 0.0676, m_a3 = 0.0048, m_m1 = 0.0;
    struct State {
        double ic1 = 0, ic2 = 0;
    };
    State m_state[kMaxChannels];
};

// ---------------------------------------------------------------------------
// Echo: the dry sound plus repeats every `delay`, the first at `level`, each
// further one `feedback` times the one before.
//
// Block words (as the effects window fills them from its Level and Delay
// sliders): 0 level 0..1 (float), 1 delay in tenths of a millisecond (int;
// the window's 12..128 slider times 100 gives 120..1280 ms). From a block the
// feedback is level / 2, so repeats die away and the output stays bounded.
struct EchoParams {
    float level = 0.5f;     // 0..1, volume of the first repeat
    float delayMs = 700.0f; // 1..kEchoMaxDelayMs
    float feedback = 0.25f; // 0..0.95, volume of each repeat relative to the previous one
};
constexpr float kEchoMaxDelayMs = 2000.0f;

class EchoDsp final : public IDsp {
public:
    explicit EchoDsp(const EchoParams &params = {});
    void SetParams(const EchoParams &params) { m_params.Set(params); }
    void SetParams(const EffectParamBlock &block) { SetParams(FromBlock(block)); }
    EchoParams Params() const { return m_params.Get(); }
    EffectParamBlock ParamBlock() const { return ToBlock(Params()); }
    static EchoParams FromBlock(const EffectParamBlock &block);
    static EffectParamBlock ToBlock(const EchoParams &params);

    void Process(float *interleaved, int frames, int channels, int sampleRate) override;

private:
    detail::ParamBox<EchoParams> m_params;
    quint32 m_seen = 0;
    EchoParams m_active;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<float> m_buffer; // interleaved ring of past frames
    qsizetype m_capacityFrames = 0;
    qsizetype m_write = 0;
};

// ---------------------------------------------------------------------------
// Flanger: the sound mixed with a copy behind it by a delay that sweeps up and
// down between kFlangerMinDelayMs and kFlangerMaxDelayMs (triangle sweep),
// with some feedback for a stronger comb.
//
// Block words (from the window's WetDry and Speed sliders): 0 wet/dry mix
// 0..1 (float; 0 dry only, 0.5 equal parts, 1 the delayed copy only), 1 sweep
// speed (float; how many milliseconds the delay moves per millisecond, the
// window gives 0..0.004: 0 stands still, 0.002 sweeps the range once in about
// 2.3 s).
struct FlangerParams {
    float wetDry = 0.5f;
    float speed = 0.002f;  // 0..0.05
    float feedback = 0.4f; // 0..0.9
};
constexpr float kFlangerMinDelayMs = 0.5f;
constexpr float kFlangerMaxDelayMs = 5.0f;

class FlangerDsp final : public IDsp {
public:
    explicit FlangerDsp(const FlangerParams &params = {});
    void SetParams(const FlangerParams &params) { m_params.Set(params); }
    void SetParams(const EffectParamBlock &block) { SetParams(FromBlock(block)); }
    FlangerParams Params() const { return m_params.Get(); }
    EffectParamBlock ParamBlock() const { return ToBlock(Params()); }
    static FlangerParams FromBlock(const EffectParamBlock &block);
    static EffectParamBlock ToBlock(const FlangerParams &params);

    void Process(float *interleaved, int frames, int channels, int sampleRate) override;

private:
    static constexpr int kRing = 1024; // > kFlangerMaxDelayMs at kMaxSampleRate, power of two

    detail::ParamBox<FlangerParams> m_params;
    quint32 m_seen = 0;
    FlangerParams m_active;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<float> m_buffer; // kMaxChannels rings of kRing samples
    int m_write = 0;
    double m_delayMs = kFlangerMinDelayMs;
    double m_direction = 1.0;
};

// ---------------------------------------------------------------------------
// Reverb: a Schroeder/Moorer reverberator in the Freeverb arrangement (eight
// damped feedback combs in parallel, four allpasses in series, a second tank
// with slightly longer lines for the right side), added to the dry sound.
//
// Block words (the window's second Level/Delay popup): 0 level 0..1 (float;
// how loud the reverberation is added, the dry sound stays as it is), 1 decay
// time in tenths of a millisecond (int, as the echo's delay: 120..1280 ms from
// the window); the time in which the reverberation falls by 60 dB, before the
// damping of high frequencies shortens it further.
struct ReverbParams {
    float level = 0.5f;     // 0..1
    float decayMs = 700.0f; // 10..10000
    float damping = 0.25f;  // 0..0.9, high-frequency loss per round trip
};

class ReverbDsp final : public IDsp {
public:
    explicit ReverbDsp(const ReverbParams &params = {});
    void SetParams(const ReverbParams &params) { m_params.Set(params); }
    void SetParams(const EffectParamBlock &block) { SetParams(FromBlock(block)); }
    ReverbParams Params() const { return m_params.Get(); }
    EffectParamBlock ParamBlock() const { return ToBlock(Params()); }
    static ReverbParams FromBlock(const EffectParamBlock &block);
    static EffectParamBlock ToBlock(const ReverbParams &params);

    void Process(float *interleaved, int frames, int channels, int sampleRate) override;

private:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;
    struct Line {
        float *data = nullptr;
        int length = 0;
        int pos = 0;
        float feedback = 0.0f;
        float store = 0.0f; // damping filter state of a comb
    };
    struct Tank {
        Line combs[kCombs];
        Line allpasses[kAllpasses];
    };
    void Layout(int sampleRate);
    void Tune();

    detail::ParamBox<ReverbParams> m_params;
    quint32 m_seen = 0;
    ReverbParams m_active;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<float> m_memory;
    Tank m_tanks[2];
};

} // namespace wc::engine
