#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace wc {

// Finds where one song gives way to the next when the station leaves no
// quiet gap between them: the moment the make-up of the sound changes most.
// Short frames are reduced to the energies of a few bands on a logarithmic
// scale (timbre and loudness at once) and averaged over half seconds. The
// novelty at a moment compares the half seconds before it with those after
// it, less how much they differ among themselves on each side: the chords
// and beats of one song differ among themselves too, a new song differs
// from all of them. The change is the highest novelty, taken only when it
// stands clearly above the rest of the window; otherwise there is none and
// the caller falls back to its padding. No learned model; plain arithmetic.
// Any thread; FindInFile blocks while it decodes a few seconds of the file.
class SongChangeFinder {
public:
    static constexpr int SampleRate = 22050;

    // Within [from, to] seconds of `mono` (samples at SampleRate).
    static std::optional<double> FindInSamples(const std::vector<float> &mono, double from, double to);
    // Within `window` seconds around `mark` (seconds into the file).
    static std::optional<double> FindInFile(const QString &file, double mark, double window);
};

} // namespace wc
