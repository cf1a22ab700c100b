#pragma once

#include <QStringList>

#include <vector>

namespace wc {

// How fast this machine decodes songs into CD audio, and the write speed
// that leaves the decoder time to spare: a drive that outruns its feed
// stops writing (or, without underrun protection, spoils the disc).
class DecodeSpeedProbe {
public:
    // Decodes up to `seconds` of audio from the start of the songs, in
    // order, exactly as a burn would, and returns seconds of audio per
    // second of wall time (0 when nothing could be decoded). Blocks for
    // about seconds / speed. Any thread.
    static double Measure(const QStringList &files, double seconds = 20.0);

    // The fastest of the drive's write speeds (kB/s, any order) at which
    // the decoder fills the drive with `share` of the measured speed (the
    // rest is left to the machine's other work, and to slower songs); the
    // slowest speed when none is that slow; 0 for an empty list.
    static int ChooseSpeed(
        const std::vector<int> &speedsKBps, double decodeSpeed, double kBpsPer1x = 176.4, double share = 0.5);
};

} // namespace wc
