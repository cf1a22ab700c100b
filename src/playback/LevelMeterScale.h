#pragma once

#include <vector>

namespace wc {

// Which colour a segment of a level meter takes: the top of the scale warns.
enum class MeterZone { Low, Med, High };

// A run of segments one level update switched: [First, End), now all lit or
// all dim. Empty when nothing changed, so the meter draws nothing.
struct LitChange {
    int First = 0;
    int End = 0;
    bool Lit = false;

    bool Empty() const { return First >= End; }
};

// The arithmetic of a segment level meter, without a window: how many
// segments a meter of a given height has, the amplitude each segment
// stands for on a dB scale, its colour zone, and how a column's lit count
// follows the amplitudes fed to it.
//
// Segments are numbered 0 (bottom) to Top(); segment i is lit while the
// amplitude is above Threshold(i). The top segment stands for full scale
// and never lights, so a clipping signal shows as a full bar below it.
//
// Levels are whole dB (levelMax is the top of the scale, 0 for full scale).
// The values asked for are kept and the scale is derived from them, so the
// setters may be called in any order (a form sets one property after the
// other): while levelMax is below levelMin it counts as levelMin + 1, and
// levelHigh and levelMed count as clamped into the scale. The getters
// report what counts.
//
// A value type with no threads of its own; the meter calls it on the
// user-interface thread.
class LevelMeterScale {
public:
    LevelMeterScale();

    // The index of the top segment for a meter heightPx pixels high (each
    // segment takes 3 pixels and a margin of 2 stays free): at most 100,
    // -1 when the meter is too low (under 5 pixels) to show one.
    static int TopForHeight(int heightPx);

    int LevelMax() const;
    int LevelMin() const { return m_levelMin; }
    int LevelHigh() const;
    int LevelMed() const;
    void SetLevelMax(int dB);
    void SetLevelMin(int dB);
    void SetLevelHigh(int dB);
    void SetLevelMed(int dB);

    // Lays the scale out for a meter heightPx pixels high.
    void SetHeight(int heightPx);

    // Top segment index; -1 when there are no segments.
    int Top() const { return m_top; }
    // Amplitude (0..1, 1 = full scale) segment i must exceed to light;
    // i in 0..Top().
    double Threshold(int i) const { return m_thresholds[i]; }
    MeterZone Zone(int i) const { return m_zones[i]; }

    // Moves a column's lit count (segments 0..litCount-1 lit) to the
    // amplitude given (0..1; above 1 is clipping and shows as full scale,
    // below 0 and NaN as silence) and tells which segments switched.
    LitChange Update(int &litCount, double amplitude) const;

private:
    void Derive();

    int m_levelMax = 0;
    int m_levelMin = -50;
    int m_levelHigh = -6;
    int m_levelMed = -12;
    int m_height = 0;
    int m_top = -1;
    std::vector<double> m_thresholds;
    std::vector<MeterZone> m_zones;
};

} // namespace wc
