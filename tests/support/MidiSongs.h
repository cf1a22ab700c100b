#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Music-like test material without any download: short General-MIDI pieces
// written here and rendered by fluidsynth with the GM sound font, so songs
// differ the way real songs do (instruments, tempo, key, density), not only
// in pitch as tones do.
namespace wc::test {

struct MidiStyle {
    const char *name;
    int bpm;
    int root;        // MIDI note of the key's tonic (60 = middle C)
    bool minor;
    int melody;      // General-MIDI program numbers (0-based)
    int chords;
    int bass;
    int notesPerBeat; // melody density: 1, 2 or 4
    int velocity;     // 1..127, the piece's loudness
    bool drums;
    bool arpeggio;    // chords broken into eighths instead of held
    unsigned seed;
};

// A few pieces in the manner of what stations play: orchestral, folk, a
// piano ballad, a pop band; neighbours in the table are often alike in
// instrumentation.
const std::vector<MidiStyle> &MidiStyles();

// A Standard MIDI File (format 0) of `seconds` of the piece.
QByteArray MidiPiece(const MidiStyle &style, double seconds);

// Whether fluidsynth and the GM sound font are installed.
bool CanRenderMidi();
// Mono samples at `rate` of `seconds` of the piece, or empty when it could
// not be rendered. Renders are kept for the life of the process.
std::vector<float> RenderedPiece(const MidiStyle &style, double seconds, int rate);

// Song a for `changeAt` seconds, then song b, crossfaded over `fade`
// seconds centred on the change (mono, same rate).
std::vector<float> Crossfaded(const std::vector<float> &a, const std::vector<float> &b, double changeAt, double fade,
    int rate);

} // namespace wc::test
