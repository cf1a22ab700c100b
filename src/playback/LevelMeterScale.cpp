#include "playback/LevelMeterScale.h"

#include <algorithm>
#include <cmath>

namespace wc {

LevelMeterScale::LevelMeterScale() { Derive(); }

int LevelMeterScale::TopForHeight(int heightPx)
{
    const int rows = std::max(heightPx - 2, 0) / 3;
    if (rows < 1)
        return -1;
    // The segment below the top needs a row of its own to stand for
    // anything, except on the smallest meter, which still shows one.
    if (rows == 1)
        return 1;
    return std::min(rows - 1, 100);
}

int LevelMeterScale::LevelMax() const { return m_levelMax < m_levelMin ? m_levelMin + 1 : m_levelMax; }

int LevelMeterScale::LevelHigh() const { return std::clamp(m_levelHigh, m_levelMin, LevelMax()); }

int LevelMeterScale::LevelMed() const { return std::clamp(m_levelMed, m_levelMin, LevelMax()); }

void LevelMeterScale::SetLevelMax(int dB)
{
    m_levelMax = dB;
    Derive();
}

void LevelMeterScale::SetLevelMin(int dB)
{
    m_levelMin = dB;
    Derive();
}

void LevelMeterScale::SetLevelHigh(int dB)
{
    m_levelHigh = dB;
    Derive();
}

void LevelMeterScale::SetLevelMed(int dB)
{
    m_levelMed = dB;
    Derive();
}

void LevelMeterScale::SetHeight(int heightPx)
{
    m_height = heightPx;
    Derive();
}

void LevelMeterScale::Derive()
{
    m_top = TopForHeight(m_height);
    const int n = std::max(m_top, 0);
    m_thresholds.assign(n + 1, 1.0);
    m_zones.assign(n + 1, MeterZone::Low);
    if (m_top < 1)
        return;
    const int top = LevelMax();
    const double range = top - m_levelMin > 0 ? double(top - m_levelMin) : 1.0;
    const long med = n - std::lround((top - LevelMed()) * n / range);
    const long high = n - std::lround(n * (top - LevelHigh()) / range);
    for (int i = 0; i <= n; ++i) {
        // Equal steps in dB from levelMin (segment 0) to full scale (the top).
        m_thresholds[i] = std::pow(10.0, -double(n - i) / n * range / 20.0);
        m_zones[i] = i > high ? MeterZone::High : i > med ? MeterZone::Med : MeterZone::Low;
    }
}

LitChange LevelMeterScale::Update(int &litCount, double amplitude) const
{
    if (!(amplitude > 0)) // NaN too: a broken sample reads as silence, not as the last level
        amplitude = 0;
    // A count from before a relayout to fewer segments is cut to the scale.
    const int before = std::clamp(litCount, 0, std::max(m_top, 0));
    int k = before;
    while (k < m_top && amplitude > m_thresholds[k])
        ++k;
    // Going down tests the highest lit segment, so that a steady level holds
    // the count it reached going up instead of losing a segment every frame.
    if (k == before) {
        while (k > 0 && amplitude <= m_thresholds[k - 1])
            --k;
    }
    litCount = k;
    if (k > before)
        return {before, k, true};
    return {k, before, false};
}

} // namespace wc
