#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace wc {

// ReplayGain 2.0 figures of one song: how much a player turns it up or down
// to reach the reference loudness, and its peak so that it need not clip.
struct ReplayGainFigures {
    QString file;
    bool ok = false; // false: not measured (error tells why), nothing written
    QString error;
    double loudness = 0;  // integrated, LUFS
    double trackGain = 0; // dB
    double trackPeak = 0; // highest sample, 1.0 = full scale
    bool hasAlbum = false;
    double albumGain = 0; // dB, the same for every song of the album
    double albumPeak = 0;
    bool written = false; // the tags hold the figures
};

// Measures songs (LoudnessMeter) and writes the figures as the user text
// frames players look for (REPLAYGAIN_TRACK_GAIN/PEAK, and with an album
// REPLAYGAIN_ALBUM_GAIN/PEAK) into the songs' ID3v2 tags with TID3v2. Only
// the tag changes: the audio frames stay byte for byte, and the gain code in
// the comment is not touched. Blocks; any thread, one call at a time.
class ReplayGain {
public:
    static constexpr double ReferenceLoudness = -18.0; // LUFS

    // Measures every file in order; with album, the album figures cover all
    // that could be measured. `cancelled` is asked before each song; a
    // cancel leaves the rest unmeasured (and absent from the result).
    static std::vector<ReplayGainFigures> Analyse(
        const QStringList &files, bool album, const std::function<bool()> &cancelled = {});
    // Writes the figures of a measured song; false (the reason in error)
    // when the tag could not be written, the file then as it was.
    static bool Write(ReplayGainFigures &figures);

    // "-3.21 dB", "0.912345": the texts the frames hold.
    static QString GainText(double decibels);
    static QString PeakText(double peak);
};

} // namespace wc
