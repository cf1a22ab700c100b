#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace wc {

// Finds where one song gives way to the next when the station leaves no
// quiet gap between them: the moment the make-up of the sound changes most.
// Short frames are reduced to a few measures of timbre and loudness
// (loudness, brightness, noisiness, high-frequency share, onsets) and to the
// share of each of the twelve pitch classes (the key and the harmony), and
// averaged over half seconds. The novelty at a moment compares the half
// seconds before it with those after it, less how much they differ among
// themselves on each side: the chords and beats of one song differ among
// themselves too, a new song differs from all of them. The best moment is
// then placed to a frame (23 ms) by comparing the second and a half on each
// side of it, around it and any neighbouring half second nearly as novel (a
// crossfade spreads a change over several), or at a sharp break in the
// sound just before, where a song swells in. A change counts only when it
// stands clearly above the rest of the window; otherwise the caller falls
// back to its padding. No learned model; plain arithmetic. Any thread; the
// file readers block while they decode a few seconds of the file.
class SongChangeFinder {
public:
    static constexpr int SampleRate = 22050;
    // Audio needed on each side of a change, at least; three seconds on
    // each side are used where the audio reaches that far.
    static constexpr double ShortestSideSeconds = 1.5;
    static constexpr double SideSeconds = 3;

    // The most likely change in a window, with the measures it was judged by.
    struct Change {
        double at = 0;      // seconds
        double novelty = 0; // how much the sound changes there
        double typical = 0; // the window's median novelty
        // Stands clearly above the window: a change of song.
        bool Clear() const;
        // Stands out even more: strong enough to cut inside the part of the
        // song its announcements name (a song's own sections change too).
        bool VeryClear() const;
        // "novelty 0.42, typical 0.10", for the log.
        QString Measures() const;
    };

    // The best candidate within [from, to] seconds of `mono` (samples at
    // SampleRate), clear or not; none when the audio is too short to judge.
    static std::optional<Change> BestChange(const std::vector<float> &mono, double from, double to);
    // The same within `window` seconds around `mark` (seconds into the file).
    static std::optional<Change> BestChangeInFile(const QString &file, double mark, double window);

    // Only a clear change.
    static std::optional<double> FindInSamples(const std::vector<float> &mono, double from, double to);
    static std::optional<double> FindInFile(const QString &file, double mark, double window);
};

} // namespace wc
