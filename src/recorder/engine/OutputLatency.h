#pragma once

namespace wc::engine {

// How much audio a sound card output keeps queued ahead of the ear.
// Smooth: the card's generous default, for recording and listening, where
// nothing the member does has to be heard at once. Responsive: a short queue,
// for players whose effects and volume the member turns while listening, so
// that a change is heard within 50 ms of the hand on the control: the channel
// applies it to the next block (at most one 20 ms block later) and the block
// waits behind at most this queue.
enum class OutputLatency { Smooth, Responsive };

// The queue a responsive output asks for, in seconds.
constexpr double kResponsiveOutputLatencySeconds = 0.025;

// The latency to suggest to the sound card for `latency`, in seconds, from the
// card's own low and high defaults: smooth takes the high one; responsive
// takes the responsive queue, but never less than the card can do nor more
// than its smooth default.
double SuggestedOutputLatency(OutputLatency latency, double defaultLowSeconds, double defaultHighSeconds);

} // namespace wc::engine
