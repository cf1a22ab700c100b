#pragma once

#include <QString>

#include <optional>

namespace wc {

// Which of a song's ReplayGain figures the players follow.
enum class ReplayGainMode {
    Off = 0,   // songs play as they are
    Track = 1, // each song at the reference loudness
    Album = 2, // the songs of an album keep their differences
};

// The ReplayGain figures a song's tags hold (REPLAYGAIN_* user text frames);
// each may be missing.
struct ReplayGainTags {
    std::optional<double> trackGain; // dB
    std::optional<double> trackPeak; // 1.0 = full scale
    std::optional<double> albumGain;
    std::optional<double> albumPeak;
};

// How loud a deck plays a song under ReplayGain: the gain of the mode's kind
// (the other kind when the song lacks it) plus a pre-amp, turned into a
// factor on the deck's volume and lowered so that the song's peak never goes
// beyond full scale. Pure functions but ReadTags, which reads the song's
// ID3v2 tag (blocks for a short read; any thread).
class ReplayGainVolume {
public:
    // The figures of the song's tag; none when it has no tag or cannot be
    // read.
    static ReplayGainTags ReadTags(const QString &path);
    // "-3.21 dB", "+1.5 dB", "2.0": the number, with or without the unit;
    // nothing for other texts.
    static std::optional<double> ParseGain(const QString &text);
    // "0.912345": nothing for other texts and for peaks not above 0.
    static std::optional<double> ParsePeak(const QString &text);

    // The factor on the deck's volume: 1 when off or when the song has no
    // gain; never more than 1 / peak of the figures used.
    static double Factor(const ReplayGainTags &tags, ReplayGainMode mode, double preampDb);
    // A deck volume 0..100 times the factor, rounded, within 0..100: the
    // player turns no channel above its own full volume.
    static int Scaled(int volume, double factor);
    // A stored mode number (0 off, 1 track, 2 album); others are off.
    static ReplayGainMode ModeOf(int number);
};

} // namespace wc
