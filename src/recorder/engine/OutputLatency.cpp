/*
 * Turns the card's latency defaults into a request: with 0.01 and 0.1, responsive gets 0.025 and
 * smooth 0.1, and swapped defaults still give clamp ordered bounds.
 */
#include "recorder/engine/OutputLatency.h"

#include <algorithm>

namespace wc::engine {

double SuggestedOutputLatency(OutputLatency latency, double defaultLowSeconds, double defaultHighSeconds)
{
    const double high = std::max(defaultLowSeconds, defaultHighSeconds);
    if (latency == OutputLatency::Smooth)
        return high;
    return std::clamp(kResponsiveOutputLatencySeconds, std::min(defaultLowSeconds, high), high);
}

} // namespace wc::engine
