// The level meter's scale: segments from the height, thresholds and colour
// zones in dB, and the lit count following the amplitudes fed to a column.
#include "playback/LevelMeterScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace wc;

namespace {

// Builds a scale with the default levels and only the height set, which is where every test here
// starts.
LevelMeterScale ScaleOfHeight(int height)
{
    LevelMeterScale scale;
    scale.SetHeight(height);
    return scale;
}

} // namespace

// The table pins the edges of the height-to-segments mapping: below 5 there is no segment (-1),
// heights 5 through 8 keep one, 101 gives 32, and the count stops at 100 however tall the meter
// is.
TEST(LevelMeterScale, TheHeightGivesTheTopSegment)
{
    const struct {
        int height;
        int top;
    } cases[] = {
        {-10, -1},
        {0, -1},
        {4, -1}, // too low for a segment
        {5, 1},
        {7, 1},
        {8, 1}, // the smallest meters still show one
        {11, 2},
        {101, 32},
        {152, 49},
        {302, 99},
        {305, 100},
        {2000, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        EXPECT_EQ(LevelMeterScale::TopForHeight(c.height), c.top);
        // A scale sized through SetHeight must report the same top as the static mapping.
        const LevelMeterScale scale = ScaleOfHeight(c.height);
        EXPECT_EQ(scale.Top(), c.top);
        int lit = 0;
        // Full scale lights exactly Top segments; where there is no segment (-1) the lit count
        // stays 0, hence the max with 0.
        scale.Update(lit, 1.0);
        EXPECT_EQ(lit, std::max(c.top, 0)) << "full scale lights everything below the top";
    }
}

TEST(LevelMeterScale, ThresholdsStepEvenlyInDecibelsUpToFullScale)
{
    // With 32 segments over 50 dB each step is 50/32 = 1.5625 dB, so Threshold(i) is 10^((i*1.5625
    // - 50)/20): segment 0 sits at -50 dB, segment 16 at -25 dB and segment 32 at 0 dB.
    const LevelMeterScale scale = ScaleOfHeight(101); // 32 segments over -50..0 dB
    EXPECT_DOUBLE_EQ(scale.Threshold(32), 1.0);
    EXPECT_DOUBLE_EQ(scale.Threshold(0), std::pow(10.0, -50.0 / 20));
    EXPECT_DOUBLE_EQ(scale.Threshold(16), std::pow(10.0, -25.0 / 20));
    // Neighbouring thresholds must differ by the same dB step all the way up, to within 1e-9.
    for (int i = 1; i <= 32; ++i)
        EXPECT_NEAR(20 * std::log10(scale.Threshold(i) / scale.Threshold(i - 1)), 50.0 / 32, 1e-9) << i;

    // An empty scale counts as 1 dB, not as a division by zero.
    LevelMeterScale flat = ScaleOfHeight(101);
    // With max and min both -50 the range is taken as 1 dB, giving Threshold(0) = 10^(-1/20),
    // about 0.891, while Threshold(32) stays 1.0.
    flat.SetLevelMax(-50);
    EXPECT_EQ(flat.LevelMax(), -50);
    EXPECT_DOUBLE_EQ(flat.Threshold(0), std::pow(10.0, -1.0 / 20));
    EXPECT_DOUBLE_EQ(flat.Threshold(32), 1.0);
}

TEST(LevelMeterScale, AFreshColumnLightsTheSegmentsTheAmplitudeIsAbove)
{
    const LevelMeterScale scale = ScaleOfHeight(101);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A segment lights only when the amplitude is strictly above its threshold: exactly
    // Threshold(10) lights 10, the next double up lights 11. The -25 dB case is 1% above
    // Threshold(16), hence 17. Silence, negatives and NaN light nothing, and anything from full
    // scale up, clipping included, lights all 32.
    const struct {
        const char *what;
        double amplitude;
        int lit;
    } cases[] = {
        {"silence", 0.0, 0},
        {"below zero", -0.5, 0},
        {"not a number", nan, 0},
        {"at the bottom threshold", scale.Threshold(0), 0},
        {"just above it", std::nextafter(scale.Threshold(0), 1.0), 1},
        {"at a threshold", scale.Threshold(10), 10},
        {"just above it", std::nextafter(scale.Threshold(10), 1.0), 11},
        {"-25 dB, half way", std::pow(10.0, -25.0 / 20) * 1.01, 17},
        {"full scale", 1.0, 32},
        {"clipping", 1.7, 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int lit = 0;
        const LitChange change = scale.Update(lit, c.amplitude);
        EXPECT_EQ(lit, c.lit);
        // From a fresh count of 0 the change is empty when nothing lights; otherwise it is the run
        // [0, lit), switched on.
        if (c.lit == 0) {
            EXPECT_TRUE(change.Empty());
        } else {
            EXPECT_EQ(change.First, 0);
            EXPECT_EQ(change.End, c.lit);
            EXPECT_TRUE(change.Lit);
        }
    }
}

// Whatever came before, a column shows the same count as a fresh one, tells
// exactly the segments that switched, and a steady level switches none.
TEST(LevelMeterScale, TheLitCountDependsOnlyOnTheLevelAndChangesAreExact)
{
    // 49 segments. The amplitudes cover silence, full scale, clipping and every threshold with the
    // next double above it, the points where the lit count steps.
    const LevelMeterScale scale = ScaleOfHeight(152);
    std::vector<double> amplitudes = {0.0, 1.0, 1.5};
    for (int i = 0; i <= scale.Top(); ++i) {
        amplitudes.push_back(scale.Threshold(i));
        amplitudes.push_back(std::nextafter(scale.Threshold(i), 2.0));
    }
    const auto fresh = [&](double amplitude) {
        int lit = 0;
        scale.Update(lit, amplitude);
        return lit;
    };
    // Every ordered pair of those amplitudes: the column is first brought to from, then moved to
    // to.
    for (const double from : amplitudes) {
        for (const double to : amplitudes) {
            int lit = 0;
            scale.Update(lit, from);
            const int before = lit;
            const LitChange change = scale.Update(lit, to);
            // The count after the move must equal a fresh column's, so it carries no history from
            // the earlier level.
            ASSERT_EQ(lit, fresh(to)) << from << " -> " << to;
            if (lit == before) {
                ASSERT_TRUE(change.Empty()) << from << " -> " << to;
            } else {
                // A change covers the half-open run [min, max) between the old and new counts and
                // is Lit only when the count rose; e.g. falling from 30 to 12 reports First 12,
                // End 30, Lit false.
                ASSERT_EQ(change.Lit, lit > before) << from << " -> " << to;
                ASSERT_EQ(change.First, std::min(lit, before)) << from << " -> " << to;
                ASSERT_EQ(change.End, std::max(lit, before)) << from << " -> " << to;
            }
            // Feeding the same amplitude again must report no change.
            ASSERT_TRUE(scale.Update(lit, to).Empty()) << "steady at " << to;
        }
    }

    // A count from a taller layout is cut to this one's segments.
    int stale = 90;
    // 90 is past this layout's top of 49. Dropping to silence resets it to 0, and the change ends
    // at 49, not 90, so no segment beyond the layout is reported.
    const LitChange change = scale.Update(stale, 0.0);
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(change.End, scale.Top());
}

TEST(LevelMeterScale, ZonesSplitAtLevelMedAndLevelHigh)
{
    // With levelHigh 0 nothing lies above the top to be High, and with levelMed -50 only segment
    // 0, at the bottom threshold, stays Low. With both at -20 the split is 30 dB up, 19.2
    // segments, so 0..19 are Low, 20..32 High and none Med.
    const struct {
        const char *what;
        int height, levelHigh, levelMed;
        int lastLow, lastMed; // the segments above lastMed are High
    } cases[] = {
        // 32 segments over 50 dB: -12 dB is 7.68 segments below the top, -6 dB 3.84.
        {"as constructed, 32 segments", 101, -6, -12, 24, 28},
        // 49 segments: 11.76 and 5.88 segments below the top.
        {"as constructed, 49 segments", 152, -6, -12, 37, 43},
        {"no high zone", 101, 0, -12, 24, 32},
        {"med from the bottom", 101, -6, -50, 0, 28},
        {"high and med together", 101, -20, -20, 19, 19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LevelMeterScale scale = ScaleOfHeight(c.height);
        scale.SetLevelHigh(c.levelHigh);
        scale.SetLevelMed(c.levelMed);
        for (int i = 0; i <= scale.Top(); ++i) {
            const MeterZone expected = i <= c.lastLow ? MeterZone::Low
                : i <= c.lastMed                      ? MeterZone::Med
                                                      : MeterZone::High;
            EXPECT_EQ(scale.Zone(i), expected) << "segment " << i;
        }
    }
}

TEST(LevelMeterScale, LevelsAreKeptInsideTheScaleWhateverTheOrderOfSetting)
{
    using Step = std::function<void(LevelMeterScale &)>;
    // Each helper wraps one setter with its argument, so a case can list its calls in the order
    // they run.
    const auto max = [](int dB) { return Step([dB](LevelMeterScale &s) { s.SetLevelMax(dB); }); };
    const auto min = [](int dB) { return Step([dB](LevelMeterScale &s) { s.SetLevelMin(dB); }); };
    const auto high = [](int dB) { return Step([dB](LevelMeterScale &s) { s.SetLevelHigh(dB); }); };
    const auto med = [](int dB) { return Step([dB](LevelMeterScale &s) { s.SetLevelMed(dB); }); };
    // Each case applies its setters in order to a fresh 101-high scale and reads back all four
    // levels. A max below min reads as min + 1 (-60 gives -49), and a min above max lifts max to
    // min + 1 (10 gives 11), but a max equal to min is kept. High and med are held inside [min,
    // max].
    const struct {
        const char *what;
        std::vector<Step> steps;
        int levelMax, levelMin, levelHigh, levelMed;
    } cases[] = {
        {"as constructed", {}, 0, -50, -6, -12},
        {"max below min", {max(-60)}, -49, -50, -49, -49},
        {"min above max", {min(10)}, 11, 10, 10, 10},
        {"max equal to min stays", {max(-50)}, -50, -50, -50, -50},
        {"high and med above the top", {high(5), med(3)}, 0, -50, 0, 0},
        {"high and med below the bottom", {high(-70), med(-99)}, 0, -50, -50, -50},
        {"lowered scale, max first", {max(-60), min(-80), high(-66), med(-70)}, -60, -80, -66, -70},
        {"lowered scale, min first", {min(-80), max(-60), high(-66), med(-70)}, -60, -80, -66, -70},
        {"high and med set before the scale", {high(-66), med(-70), max(-60), min(-80)}, -60, -80, -66, -70},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LevelMeterScale scale = ScaleOfHeight(101);
        // The requested values must survive the clamp. In the last case high and med would read
        // -50 right after being set, yet they end at -66 and -70 once the scale moves down to
        // -60..-80.
        for (const Step &step : c.steps)
            step(scale);
        EXPECT_EQ(scale.LevelMax(), c.levelMax);
        EXPECT_EQ(scale.LevelMin(), c.levelMin);
        EXPECT_EQ(scale.LevelHigh(), c.levelHigh);
        EXPECT_EQ(scale.LevelMed(), c.levelMed);
        EXPECT_DOUBLE_EQ(scale.Threshold(scale.Top()), 1.0);
        // Whatever the levels, the top threshold is full scale and the bottom sits range dB below
        // it, with a zero range read as 1 dB.
        const double range = std::max(c.levelMax - c.levelMin, 1);
        EXPECT_NEAR(scale.Threshold(0), std::pow(10.0, -range / 20), 1e-12) << "the scale's bottom";
    }
}
