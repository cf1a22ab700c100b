/*
 * Decodes a recording into pieces of kTonePieceSeconds and labels each one with the index of the
 * nearest listed tone, or -1 when it is quiet or matches none. MeasureTones takes that label list
 * and adds up seconds of the wished tone and of other tones before its first piece and after its
 * last.
 */
#include "recorder/ToneMeasure.h"

#include "recorder/engine/EngineTestKit.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>

namespace wc::test {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kQuietDb = -35;

} // namespace

std::vector<int> ClassifyTones(const QString &file, const std::vector<double> &tones, double tolerance)
{
    const std::vector<float> pcm = DecodeWholeFile(file, kRate, kChannels);
    // At 44100 Hz a piece is 2205 frames, so each step is 4410 interleaved floats; a trailing
    // partial piece is dropped.
    const int piece = int(kRate * kTonePieceSeconds);
    const size_t step = size_t(piece) * kChannels;
    std::vector<int> pieces;
    for (size_t at = 0; at + step <= pcm.size(); at += step) {
        if (RmsDb(pcm.data() + at, piece, kChannels) < kQuietDb) {
            pieces.push_back(-1);
            continue;
        }
        const double hz = DominantFrequency(pcm.data() + at, piece, kChannels, kRate);
        int best = -1;
        for (int i = 0; i < int(tones.size()); ++i) {
            const double off = std::abs(hz - tones[size_t(i)]);
            // Tolerance is relative: for a 1000 Hz tone and 0.05, only 950 to 1050 Hz counts; on a
            // tie the lower index stays.
            if (off < tones[size_t(i)] * tolerance && (best < 0 || off < std::abs(hz - tones[size_t(best)])))
                best = i;
        }
        pieces.push_back(best);
    }
    return pieces;
}

ToneMeasure MeasureTones(const std::vector<int> &pieces, int wished)
{
    ToneMeasure m;
    m.length = double(pieces.size()) * kTonePieceSeconds;
    const auto first = std::find(pieces.begin(), pieces.end(), wished);
    const auto last = std::find(pieces.rbegin(), pieces.rend(), wished);
    // If the wished label never occurs, first is end, so every non-quiet piece counts as
    // foreignBefore; other tones between the first and last wished piece are counted in neither
    // sum.
    for (auto it = pieces.begin(); it != pieces.end(); ++it) {
        if (*it == wished)
            m.wished += kTonePieceSeconds;
        else if (*it >= 0 && it < first)
            m.foreignBefore += kTonePieceSeconds;
        else if (*it >= 0 && last != pieces.rend() && it > last.base() - 1)
            m.foreignAfter += kTonePieceSeconds;
    }
    return m;
}

} // namespace wc::test
