/*
 * Checks the four effects (equalizer, echo, flanger and reverb) by measuring what they do to real
 * signals. Render runs each signal through an effect in place, in uneven blocks, and RmsDb,
 * DominantFrequency and PeakDb read back gain, delay, pitch or tail. Parameter blocks are built
 * word by word the way the effects window sends them, and FromBlock and ToBlock are checked
 * against that layout. A shared table of EffectCase rows then drives every effect through silence,
 * full-scale input, parameter changes from a second thread and format changes, holding each to its
 * own output bound.
 */
#include "recorder/engine/Effects.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

using namespace wc::engine;
using namespace wc::test;

namespace {

// Processes in uneven blocks so ring buffers wrap at arbitrary places.
std::vector<float> Render(IDsp &dsp, std::vector<float> pcm, int channels, int rate, int block = 997)
{
    // A trailing partial frame is ignored. The loop gives the last block whatever is left: 44100
    // frames in blocks of 997 make 44 full blocks and a final one of 232 frames.
    const int frames = int(pcm.size() / size_t(channels));
    for (int start = 0; start < frames; start += block)
        dsp.Process(pcm.data() + size_t(start) * size_t(channels), std::min(block, frames - start), channels, rate);
    // pcm was taken by value, so the caller's input is unchanged and can be compared with this
    // result.
    return pcm;
}

// The noise is deterministic: the same seed always gives the same samples, so two renders of it
// see identical input.
std::vector<float> Noise(double seconds, int rate, int channels, float amplitude, quint32 seed = 1)
{
    // size_t(seconds * rate) truncates: 0.3 s at 22050 Hz gives 6615 frames, which is 13230
    // samples in stereo.
    std::vector<float> pcm(size_t(seconds * rate) * size_t(channels));
    for (float &v : pcm) {
        // Linear congruential step; quint32 arithmetic wraps modulo 2^32.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1). That is mapped to [-1, 1) and
        // scaled, so every sample stays within plus or minus amplitude.
        v = amplitude * (float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f);
    }
    return pcm;
}

// Frames [from, to) in seconds of an interleaved signal.
std::vector<float> Slice(const std::vector<float> &pcm, int channels, int rate, double from, double to)
{
    // Times are turned into frame counts before multiplying by channels, so a slice never starts
    // mid-frame. The end is clamped to the signal but the start is not.
    const auto a = size_t(from * rate) * size_t(channels);
    const auto b = std::min(pcm.size(), size_t(to * rate) * size_t(channels));
    return {pcm.begin() + qsizetype(a), pcm.begin() + qsizetype(b)};
}

// Steady-state gain of a tone through the effect, in dB.
double ToneGainDb(IDsp &dsp, double hz, int rate, int channels)
{
    // A one-second tone at 0.25 amplitude. Only its second half is compared, so the filter's
    // start-up transient is left out and the result is the steady-state difference of RMS levels.
    const auto in = Sine(hz, 1.0, rate, channels, 0.25);
    const auto out = Render(dsp, in, channels, rate);
    return RmsDb(Slice(out, channels, rate, 0.5, 1.0), channels) - RmsDb(Slice(in, channels, rate, 0.5, 1.0), channels);
}

// Word layout the tests rely on: 0 band index, 1 sample rate, 2 bandwidth, 3 a float zero, 4
// centre in Hz, 5 gain in dB. FromBlock and ToBlock are checked against this layout below.
EffectParamBlock EqualizerBlock(int band, int rate, float bandwidth, float centre, float gain)
{
    EffectParamBlock b;
    b.words[0] = band;
    b.words[1] = rate;
    b.words[2] = FloatWord(bandwidth);
    b.words[3] = FloatWord(0.0f);
    b.words[4] = FloatWord(centre);
    b.words[5] = FloatWord(gain);
    return b;
}

// Echo, flanger and reverb read only the first two words; the other words are not set here.
EffectParamBlock TwoWords(qint32 a, qint32 b)
{
    EffectParamBlock block;
    block.words[0] = a;
    block.words[1] = b;
    return block;
}

bool AllFinite(const std::vector<float> &pcm)
{
    return std::all_of(pcm.begin(), pcm.end(), [](float v) { return std::isfinite(v); });
}

float MaxAbs(const std::vector<float> &pcm)
{
    float m = 0.0f;
    for (float v : pcm)
        m = std::max(m, std::fabs(v));
    return m;
}

} // namespace

// The effects window sets up each band with bandwidth 2.5 and then sends the
// gain alone, reading the band's block back first.
TEST(Equalizer, RaisesOrLowersItsBandByTheGainAndLeavesFarFrequencies)
{
    // far is two to four octaves from the centre, a frequency the band must leave within 0.5 dB.
    struct Case {
        float centre, gain;
        int rate, channels;
        double far;
    };
    // The cases cover cuts and boosts, mono and stereo, and rates from 11025 to 48000 Hz. The 16
    // kHz band at 44100 Hz sits below the 22050 Hz Nyquist limit.
    const Case cases[] = {
        {63, 15, 44100, 2, 1000},
        {250, -15, 44100, 2, 4000},
        {1000, 6, 22050, 1, 250},
        {4000, -9, 11025, 1, 1000},
        {16000, 12, 44100, 2, 1000},
        {1000, 15, 48000, 2, 16000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre << " Hz " << c.gain << " dB at " << c.rate);
        EqualizerDsp band;
        // The band is set up first with gain 0, then the block is read back and only word 5 is
        // changed. The round trip through ParamBlock must therefore keep band, rate, bandwidth and
        // centre intact.
        band.SetParams(EqualizerBlock(2, c.rate, 2.5f, c.centre, 0.0f));
        EffectParamBlock block = band.ParamBlock();
        block.words[5] = FloatWord(c.gain);
        band.SetParams(block);
        EXPECT_EQ(band.Params().gain, c.gain);
        // At the centre, the tone must change by the gain within 1 dB, e.g. +15 dB for the 63 Hz
        // case.
        EXPECT_NEAR(ToneGainDb(band, c.centre, c.rate, c.channels), c.gain, 1.0);
        // A fresh instance with the same parameters, so the far tone is not measured on state left
        // behind by the centre tone.
        EqualizerDsp fresh(band.Params());
        EXPECT_NEAR(ToneGainDb(fresh, c.far, c.rate, c.channels), 0.0, 0.5);
    }
}

// Between the frequencies `bandwidth` semitones apart around the centre the
// boost is half the centre's, in dB.
TEST(Equalizer, BandwidthIsMeasuredInSemitones)
{
    const int rate = 44100;
    for (const float semitones : {6.0f, 12.0f, 24.0f}) {
        SCOPED_TRACE(semitones);
        // edge is half the bandwidth as a frequency ratio, since a semitone is 2^(1/12). For 12
        // semitones edge is 2^0.5, which puts the test tones at about 707 and 1414 Hz.
        const double edge = std::pow(2.0, semitones / 24.0);
        for (const double hz : {1000.0 / edge, 1000.0 * edge}) {
            // A new band for each tone. 12 dB at the centre means 6 dB is expected at both edges.
            EqualizerDsp band({0, rate, semitones, 1000.0f, 12.0f});
            EXPECT_NEAR(ToneGainDb(band, hz, rate, 1), 6.0, 0.5) << hz;
        }
    }
}

TEST(Equalizer, BandItCannotReachOrZeroGainLeavesTheSoundUntouched)
{
    const auto in = Noise(0.3, 22050, 2, 0.5f);
    // 16000 Hz is above the 11025 Hz Nyquist frequency of 22050 Hz audio. The output must
    // therefore equal the input sample for sample, not just within a tolerance.
    EqualizerDsp aboveNyquist({4, 22050, 2.5f, 16000.0f, 15.0f});
    EXPECT_EQ(Render(aboveNyquist, in, 2, 22050), in);
    // Zero gain must likewise pass the input through exactly.
    EqualizerDsp flat({1, 22050, 2.5f, 250.0f, 0.0f});
    EXPECT_EQ(Render(flat, in, 2, 22050), in);
}

TEST(Effects, ParameterBlocksCarryTheWindowsValues)
{
    // Each field is read back from its word. ToBlock must reproduce every word of the original
    // block, including the float zero in word 3.
    const EqualizerParams eq = EqualizerDsp::FromBlock(EqualizerBlock(3, 22050, 2.5f, 4000.0f, -7.0f));
    EXPECT_EQ(eq.band, 3);
    EXPECT_EQ(eq.sampleRate, 22050);
    EXPECT_EQ(eq.bandwidth, 2.5f);
    EXPECT_EQ(eq.centre, 4000.0f);
    EXPECT_EQ(eq.gain, -7.0f);
    const EffectParamBlock eqBlock = EqualizerDsp::ToBlock(eq);
    const EffectParamBlock eqExpected = EqualizerBlock(3, 22050, 2.5f, 4000.0f, -7.0f);
    EXPECT_TRUE(std::equal(std::begin(eqBlock.words), std::end(eqBlock.words), std::begin(eqExpected.words)));

    // Level slider 0..10 / 10, delay slider 12..128 * 100.
    const EchoParams echo = EchoDsp::FromBlock(TwoWords(FloatWord(0.7f), 7000));
    EXPECT_FLOAT_EQ(echo.level, 0.7f);
    EXPECT_FLOAT_EQ(echo.delayMs, 700.0f);
    EXPECT_FLOAT_EQ(echo.feedback, 0.35f);
    EXPECT_EQ(EchoDsp::ToBlock(echo).words[1], 7000);
    EXPECT_EQ(EchoDsp::ToBlock(echo).words[0], FloatWord(0.7f));

    // Wet/dry slider 0..10 / 10, speed slider 0..4 / 1000.
    const FlangerParams flanger = FlangerDsp::FromBlock(TwoWords(FloatWord(0.3f), FloatWord(0.002f)));
    EXPECT_FLOAT_EQ(flanger.wetDry, 0.3f);
    EXPECT_FLOAT_EQ(flanger.speed, 0.002f);
    EXPECT_EQ(FlangerDsp::ToBlock(flanger).words[1], FloatWord(0.002f));

    // Reverb decay is coded like the echo delay: 12800 becomes 1280 ms.
    const ReverbParams reverb = ReverbDsp::FromBlock(TwoWords(FloatWord(1.0f), 12800));
    EXPECT_FLOAT_EQ(reverb.level, 1.0f);
    EXPECT_FLOAT_EQ(reverb.decayMs, 1280.0f);
    EXPECT_EQ(ReverbDsp::ToBlock(reverb).words[1], 12800);
}

TEST(Echo, RepeatsAnImpulseAtTheDelayWithTheLevel)
{
    // levelBar and delayBar are slider positions. block is the Render block size, down to single
    // frames, so the delay line wraps at many different points.
    struct Case {
        int rate, channels;
        float levelBar; // the window's 0..10
        int delayBar;   // the window's 12..128
        int block;
    };
    const Case cases[] = {
        {44100, 2, 5, 70, 997},
        {22050, 1, 10, 12, 64},
        {11025, 1, 3, 128, 4096},
        {48000, 2, 8, 33, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, level " << c.levelBar << ", delay " << c.delayBar);
        EchoDsp echo;
        // Slider values are converted as the window sends them: level divided by 10 as a float,
        // delay times 100 as an integer.
        echo.SetParams(TwoWords(FloatWord(c.levelBar / 10.0f), c.delayBar * 100));
        const double level = c.levelBar / 10.0;
        // delayBar is in tenths of seconds, converted to frames: 70 at 44100 Hz is 700 ms, or
        // 30870 frames.
        const auto delay = size_t(std::lround(c.delayBar * 10.0 * c.rate / 1000.0));
        // Long enough for three repeats plus 100 frames of margin.
        std::vector<float> in((delay * 3 + 100) * size_t(c.channels), 0.0f);
        in[0] = 1.0f;
        // The impulse is placed on the first and last channel of frame 0; in mono both are the
        // same sample.
        in[size_t(c.channels) - 1] = 1.0f;
        const auto out = Render(echo, in, c.channels, c.rate, c.block);
        for (size_t i = 0; i < out.size() / size_t(c.channels); ++i) {
            // Each repeat is the previous one times the feedback, level / 2. With level 0.5 the
            // repeats are 0.5, 0.125 and 0.03125. Every other frame must be zero within 1e-6.
            const double expected = i == 0 ? 1.0
                : i == delay               ? level
                : i == 2 * delay           ? level * level / 2
                : i == 3 * delay           ? level * std::pow(level / 2, 2)
                                           : 0.0;
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR(out[i * size_t(c.channels) + size_t(ch)], expected, 1e-6) << "frame " << i;
        }
    }
}

TEST(Echo, DelayedCopyOfAToneHasItsLevelAndPitch)
{
    const int rate = 44100;
    // The single copy is expected 300 ms later at half level, 20·log10(0.5), about -6.02 dB, with
    // no further repeat.
    EchoDsp echo({0.5f, 300.0f, 0.0f});
    auto in = Sine(1000, 0.2, rate, 2, 0.5);
    Append(in, Silence(0.4, rate, 2));
    const auto out = Render(echo, in, 2, rate);
    // The copy spans 0.3 to 0.5 s. 20 ms are trimmed at each end, matching the 0.02 to 0.18 s
    // slice of the input it is compared with.
    const auto copy = Slice(out, 2, rate, 0.32, 0.48);
    EXPECT_NEAR(RmsDb(copy, 2) - RmsDb(Slice(in, 2, rate, 0.02, 0.18), 2), 20 * std::log10(0.5), 0.1);
    EXPECT_NEAR(DominantFrequency(copy, 2, rate), 1000.0, 5.0);
    // Between the tone's end at 0.2 s and the copy at 0.3 s, nothing may sound at all.
    EXPECT_EQ(RmsDb(Slice(out, 2, rate, 0.205, 0.295), 2), kSilenceDb);
}

// Standing still at its shortest delay (0.5 ms) the flanger is a comb: a
// notch at 1 kHz and a peak at 2 kHz.
TEST(Flanger, StandingStillItIsACombFilter)
{
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        // 0.5 ms is half a 1 kHz period, so the delayed copy arrives inverted and cancels the
        // tone. At 2 kHz it is a whole period and adds to it, helped by the feedback.
        FlangerDsp notch({0.5f, 0.0f, 0.4f});
        EXPECT_LT(ToneGainDb(notch, 1000, rate, 2), -12.0);
        // A separate instance, so the 2 kHz tone starts with a clean delay line.
        FlangerDsp peak({0.5f, 0.0f, 0.4f});
        // 0.5 + 0.5 / (1 - 0.4)
        EXPECT_NEAR(ToneGainDb(peak, 2000, rate, 2), 20 * std::log10(0.5 + 0.5 / 0.6), 0.5);
    }
}

TEST(Flanger, SweepMakesAToneRiseAndFall)
{
    const int rate = 44100;
    FlangerDsp flanger;
    // The fastest sweep the slider allows, 4 / 1000.
    flanger.SetParams(TwoWords(FloatWord(0.5f), FloatWord(4 / 1000.0f)));
    const auto out = Render(flanger, Sine(1500, 4.0, rate, 2, 0.5), 2, rate);
    double lo = 0.0, hi = -1000.0;
    // RMS is taken in 20 ms windows from 0.1 s on, skipping the start-up. The spread between the
    // quietest and loudest window must exceed 10 dB. lo starts at 0 dB, above any window here, and
    // hi starts far below.
    for (double t = 0.1; t + 0.02 <= 4.0; t += 0.02) {
        const double db = RmsDb(Slice(out, 2, rate, t, t + 0.02), 2);
        lo = std::min(lo, db);
        hi = std::max(hi, db);
    }
    EXPECT_GT(hi - lo, 10.0);
}

TEST(Reverb, LeavesATailThatLastsAboutTheDecayTime)
{
    const int rate = 44100;
    // 0.3 s of noise followed by 2.7 s of silence. tailDb measures times from the end of the
    // burst.
    auto burst = Noise(0.3, rate, 2, 0.5f);
    Append(burst, Silence(2.7, rate, 2));
    auto tailDb = [&](float level, int decayBar, double from, double to) {
        ReverbDsp reverb;
        // decayBar becomes the word the window sends; 128 gives 1280 ms.
        reverb.SetParams(TwoWords(FloatWord(level), decayBar * 100));
        return RmsDb(Slice(Render(reverb, burst, 2, rate), 2, rate, 0.3 + from, 0.3 + to), 2);
    };
    // Level 0 must leave all 2.7 s after the burst exactly silent.
    EXPECT_EQ(tailDb(0.0f, 70, 0.0, 2.7), kSilenceDb);
    // The first 100 ms of tail at full level and the longest decay is the reference for the checks
    // below. The 1.92 s window is 1.5 × 1280 ms after the burst.
    const double early = tailDb(1.0f, 128, 0.05, 0.15);
    EXPECT_GT(early, -40.0);
    // A longer decay time rings on much louder.
    EXPECT_GT(tailDb(1.0f, 128, 0.4, 0.5), tailDb(1.0f, 12, 0.4, 0.5) + 30.0);
    // And it does fade: at least the 60 dB of the decay time after 1.5 of them.
    EXPECT_LT(tailDb(1.0f, 128, 1.92, 2.02), early - 60.0);
    // Half the level is 6 dB quieter.
    EXPECT_NEAR(tailDb(0.5f, 128, 0.05, 0.15), early - 6.02, 0.1);
}

TEST(Reverb, StereoSidesDifferFromEachOther)
{
    const int rate = 44100;
    ReverbDsp reverb({1.0f, 1000.0f, 0.25f});
    auto in = Noise(0.2, rate, 2, 0.5f);
    Append(in, Silence(0.5, rate, 2));
    const auto out = Render(reverb, in, 2, rate);
    double diff = 0.0, sum = 0.0;
    // Only the tail is compared, from 0.25 s on, after the 0.2 s burst. The energy of the
    // difference between the sides must exceed a tenth of the left side's energy.
    for (size_t i = size_t(0.25 * rate); i < out.size() / 2; ++i) {
        diff += std::pow(out[2 * i] - out[2 * i + 1], 2);
        sum += std::pow(out[2 * i], 2);
    }
    EXPECT_GT(diff, 0.1 * sum);
}

namespace {

// One row of the shared table: how to build an effect and how to move its settings while it runs.
struct EffectCase {
    const char *name;
    std::function<std::unique_ptr<IDsp>()> make;
    // Extreme settings as the window can send them, for the running effect.
    std::function<void(IDsp &, int step)> vary;
    float bound; // largest output magnitude for input within +-1
};

// Each effect starts at a strong setting. The equalizer gets +15 dB at 63 Hz, the echo full level
// with the shortest delay, and the reverb full level with the longest decay.
std::vector<EffectCase> EffectCases()
{
    return {
        {"equalizer",
            [] {
                return std::make_unique<EqualizerDsp>(EqualizerParams {0, 44100, 2.5f, 63.0f, 15.0f});
            },
            [](IDsp &d, int step) {
                // step walks through all five bands and their centres, with gains from -15 to +15
                // dB (step % 31 - 15).
                const float centres[] = {63, 250, 1000, 4000, 16000};
                static_cast<EqualizerDsp &>(d).SetParams(
                    EqualizerBlock(step % 5, 44100, 2.5f, centres[step % 5], float(step % 31 - 15)));
            },
            8.0f},
        {"echo", [] { return std::make_unique<EchoDsp>(EchoDsp::FromBlock(TwoWords(FloatWord(1.0f), 1200))); },
            [](IDsp &d, int step) {
                // Level runs 0..1 in tenths and delay bars 12..128, since (step * 7) % 117 ranges
                // over 0..116.
                static_cast<EchoDsp &>(d).SetParams(
                    TwoWords(FloatWord(float(step % 11) / 10.0f), (12 + step * 7 % 117) * 100));
            },
            3.0f},
        {"flanger",
            [] {
                return std::make_unique<FlangerDsp>(FlangerParams {1.0f, 0.004f, 0.4f});
            },
            [](IDsp &d, int step) {
                static_cast<FlangerDsp &>(d).SetParams(
                    TwoWords(FloatWord(float(step % 11) / 10.0f), FloatWord(float(step % 5) / 1000.0f)));
            },
            1.0f / 0.6f},
        {"reverb", [] { return std::make_unique<ReverbDsp>(ReverbDsp::FromBlock(TwoWords(FloatWord(1.0f), 12800))); },
            [](IDsp &d, int step) {
                static_cast<ReverbDsp &>(d).SetParams(
                    TwoWords(FloatWord(float(step % 11) / 10.0f), (12 + step * 13 % 117) * 100));
            },
            3.0f},
    };
}

// A full-scale square wave made from the sign of a sine; samples at exactly zero become +1.
std::vector<float> Square(double hz, double seconds, int rate, int channels)
{
    auto pcm = Sine(hz, seconds, rate, channels, 1.0);
    for (float &v : pcm)
        v = v >= 0.0f ? 1.0f : -1.0f;
    return pcm;
}

} // namespace

TEST(Effects, SilenceStaysExactlySilent)
{
    for (const EffectCase &c : EffectCases()) {
        SCOPED_TRACE(c.name);
        auto dsp = c.make();
        // Exact silence in must give exact silence out: PeakDb must be the silence floor itself.
        EXPECT_EQ(PeakDb(Render(*dsp, Silence(1.0, 44100, 2), 2, 44100), 2), kSilenceDb);
    }
}

// Full-scale input of several kinds: the output stays finite and bounded, and
// once the input stops the effect dies away to nothing.
TEST(Effects, StayStableAtFullScaleAndDieAwayAfterwards)
{
    const int rate = 44100;
    // Each input is two seconds of stereo at full scale; the DC input is 2 × 44100 frames × 2
    // channels of 1.0.
    const std::vector<std::pair<const char *, std::vector<float>>> inputs = {
        {"noise", Noise(2.0, rate, 2, 1.0f)},
        {"square", Square(63, 2.0, rate, 2)},
        {"dc", std::vector<float>(size_t(2 * rate * 2), 1.0f)},
    };
    for (const EffectCase &c : EffectCases()) {
        for (const auto &[inputName, input] : inputs) {
            SCOPED_TRACE(testing::Message() << c.name << " / " << inputName);
            auto dsp = c.make();
            auto in = input;
            // Five seconds of silence follow, so the output ends at 7 s. Its last 0.2 s must have
            // fallen below -90 dB peak.
            Append(in, Silence(5.0, rate, 2));
            const auto out = Render(*dsp, in, 2, rate);
            ASSERT_TRUE(AllFinite(out));
            // 1e-3 allows for float rounding just above the bound.
            EXPECT_LE(MaxAbs(out), c.bound + 1e-3f);
            EXPECT_LT(PeakDb(Slice(out, 2, rate, 6.8, 7.0), 2), -90.0);
        }
    }
}

TEST(Effects, ParameterChangesWhileRunningStayStable)
{
    const int rate = 44100;
    for (const EffectCase &c : EffectCases()) {
        SCOPED_TRACE(c.name);
        auto dsp = c.make();
        // Seed 7 gives noise different from the default seed used elsewhere.
        auto in = Noise(3.0, rate, 2, 1.0f, 7);
        // Between blocks, one change per block.
        const int frames = int(in.size() / 2);
        int step = 0;
        // The first half is processed in 512-frame blocks with one vary call before each, so
        // settings change only at block boundaries.
        for (int start = 0; start < frames / 2; start += 512, ++step) {
            c.vary(*dsp, step);
            dsp->Process(in.data() + size_t(start) * 2, std::min(512, frames / 2 - start), 2, rate);
        }
        // And from another thread, as the window does, while the pump runs.
        std::atomic<bool> done = false;
        // The second half is processed while this thread calls vary as fast as it can, so
        // SetParams runs at the same time as Process. done stops the thread once processing ends.
        std::thread setter([&] {
            for (int s = 0; !done.load(); ++s) {
                c.vary(*dsp, s);
                std::this_thread::yield();
            }
        });
        for (int start = frames / 2; start < frames; start += 512)
            dsp->Process(in.data() + size_t(start) * 2, std::min(512, frames - start), 2, rate);
        done = true;
        setter.join();
        // Processing was done in place, so in now holds the output.
        ASSERT_TRUE(AllFinite(in));
        EXPECT_LE(MaxAbs(in), c.bound + 1e-3f);
    }
}

TEST(Effects, FollowFormatChangesAndPassUnsupportedFormatsThrough)
{
    for (const EffectCase &c : EffectCases()) {
        SCOPED_TRACE(c.name);
        auto dsp = c.make();
        // One instance must follow these formats in turn: different rates, mono, and eight
        // channels. Each render must stay finite and within the bound.
        const struct {
            int rate, channels;
        } formats[] = {{44100, 2}, {22050, 1}, {48000, 8}, {11025, 2}, {192000, 2}};
        for (const auto &f : formats) {
            const auto out = Render(*dsp, Noise(0.2, f.rate, f.channels, 1.0f), f.channels, f.rate);
            ASSERT_TRUE(AllFinite(out)) << f.rate << "/" << f.channels;
            EXPECT_LE(MaxAbs(out), c.bound + 1e-3f) << f.rate << "/" << f.channels;
        }
        // Nine channels and 384000 Hz are past what the effects handle, so these inputs must come
        // back unchanged.
        for (const auto &f : {std::pair {44100, 9}, std::pair {384000, 2}}) {
            const auto in = Noise(0.05, f.first, f.second, 1.0f);
            EXPECT_EQ(Render(*dsp, in, f.second, f.first), in) << f.first << "/" << f.second;
        }
    }
}
