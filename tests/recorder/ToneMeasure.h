#pragma once

// How a recording of test stations whose songs are tones of their own is
// cut: which song plays in each short piece of the file, and how much of the
// wished song and of its neighbours the file holds.

#include <QString>

#include <vector>

namespace wc::test {

constexpr double kTonePieceSeconds = 0.05;

// Piece by piece, the index (into `tones`, Hz) of the nearest tone within
// `tolerance` of its frequency, or -1 for quiet or anything else. Decodes
// the file through the engine at 44.1 kHz stereo.
std::vector<int> ClassifyTones(const QString &file, const std::vector<double> &tones, double tolerance = 0.05);

struct ToneMeasure {
    double wished = 0;        // seconds of the wished song's tone
    double foreignBefore = 0; // seconds of other songs before it
    double foreignAfter = 0;  // and after it
    double length = 0;        // the whole file
};
ToneMeasure MeasureTones(const std::vector<int> &pieces, int wished);

} // namespace wc::test
