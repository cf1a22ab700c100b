/*
 * Builds short General-MIDI pieces from the style table, renders them to mono samples with
 * fluidsynth and can join two renders with a crossfade. MidiPiece turns a style into timed note
 * events on one Track, which sorts them and writes delta times into a Standard MIDI File;
 * RenderedPiece writes that file to a temporary folder, runs fluidsynth on it, reads the WAVE back
 * through MonoOfWav and trims it. Each piece is seeded from its style, so a style and length give
 * the same notes on a given build. Renders are cached by style name, length and rate behind one
 * mutex.
 */
#include "support/MidiSongs.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

namespace wc::test {

namespace {

const QString kSoundFont = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");
// Division written into the file header; every note time below is a multiple or fraction of it.
constexpr int kTicksPerBeat = 480;

const std::vector<MidiStyle> kStyles = {
    // name             bpm root minor melody chords bass npb vel drums arp seed
    {"strings adagio", 66, 50, true, 40, 48, 42, 1, 80, false, false, 11},   // violin over strings, cello
    {"strings allegro", 132, 55, false, 40, 48, 42, 2, 96, false, true, 12}, // the same band, faster, brighter key
    {"folk reel", 118, 62, false, 110, 25, 32, 4, 100, true, true, 13},     // fiddle, steel guitar, bass
    {"folk waltz", 96, 57, true, 21, 24, 32, 2, 90, false, true, 14},       // accordion, nylon guitar
    {"piano ballad", 72, 60, false, 0, 0, 0, 2, 70, false, true, 15},       // piano alone
    {"pop band", 104, 52, false, 81, 4, 33, 2, 100, true, false, 16},       // lead synth, e-piano, bass, drums
    {"brass march", 112, 58, false, 56, 61, 58, 2, 105, true, false, 17},  // trumpet, brass section, tuba
    {"flute and harp", 80, 65, false, 73, 46, 46, 2, 75, false, true, 18}, // flute, harp
};

// Variable-length quantity: 7-bit groups, most significant first, with the high bit set on all but
// the last. 480 gives 0x83 0x60, since 480 = 3 × 128 + 96.
void PutVarLen(QByteArray &out, quint32 value)
{
    quint8 bytes[5];
    int count = 0;
    bytes[count++] = quint8(value & 0x7f);
    while ((value >>= 7) != 0)
        bytes[count++] = quint8((value & 0x7f) | 0x80);
    while (count > 0)
        out.append(char(bytes[--count]));
}

void PutBigEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Absolute time plus sort rank; an off before an on at the same tick stops a repeated pitch from
// being cut by its own previous off.
struct Event {
    quint32 tick;
    int order; // note-offs before note-ons at the same tick
    QByteArray bytes;
};

class Track {
public:
    // Program changes sit at tick 0 with rank 0, so they sort ahead of every note.
    void Program(int channel, int program) { Add(0, 0, {char(0xc0 | channel), char(program)}); }
    void Note(int channel, int note, int velocity, quint32 from, quint32 length)
    {
        // Clamping keeps each byte a valid data byte; velocity starts at 1 because velocity 0 on a
        // note-on acts as a note-off.
        note = std::clamp(note, 0, 127);
        velocity = std::clamp(velocity, 1, 127);
        Add(from, 1, {char(0x90 | channel), char(note), char(velocity)});
        Add(from + length, 0, {char(0x80 | channel), char(note), char(0)});
    }
    QByteArray Bytes(int bpm) const
    {
        // Sorting a copy keeps the method const; stable_sort keeps insertion order among events
        // with equal tick and rank.
        std::vector<Event> events = m_events;
        std::stable_sort(events.begin(), events.end(),
            [](const Event &a, const Event &b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
        QByteArray track;
        PutVarLen(track, 0);
        track.append("\xff\x51\x03", 3);
        // Tempo as microseconds per beat, 60000000 / bpm; at 96 bpm that is 625000.
        PutBigEndian(track, quint32(60000000 / bpm), 3);
        quint32 at = 0;
        for (const Event &e : events) {
            // Events hold absolute ticks, the file wants the gap since the previous event.
            PutVarLen(track, e.tick - at);
            at = e.tick;
            track.append(e.bytes);
        }
        // Track closes with its end event after a zero delta, so its length stops at the last
        // note-off.
        PutVarLen(track, 0);
        track.append("\xff\x2f\x00", 3);
        return track;
    }

private:
    void Add(quint32 tick, int order, std::initializer_list<char> bytes)
    {
        m_events.push_back({tick, order, QByteArray(bytes.begin(), int(bytes.size()))});
    }
    std::vector<Event> m_events;
};

// Scale steps of the key, in semitones from the tonic.
int ScaleNote(const MidiStyle &style, int degree)
{
    static constexpr int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int *scale = style.minor ? minor : major;
    // Floor division for negative degrees: -1 gives octave -1 and index 6, the seventh step an
    // octave down; 9 gives octave 1 and index 2.
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    return style.root + 12 * octave + scale[degree - 7 * octave];
}

} // namespace

const std::vector<MidiStyle> &MidiStyles() { return kStyles; }

QByteArray MidiPiece(const MidiStyle &style, double seconds)
{
    std::mt19937 random(style.seed);
    Track track;
    track.Program(0, style.melody);
    track.Program(1, style.chords);
    track.Program(2, style.bass);
    const double beatSeconds = 60.0 / style.bpm;
    // Four spare beats keep the tail from ending in silence; RenderedPiece trims to the requested
    // length. At 96 bpm, 10 s gives 16 + 4 = 20 beats, five bars.
    const int beats = int(std::ceil(seconds / beatSeconds)) + 4;
    // I vi IV V in major, i iv v i (VI) in minor, as scale degrees.
    static constexpr int majorChords[4] = {0, 5, 3, 4};
    static constexpr int minorChords[4] = {0, 3, 4, 5};
    const int *progression = style.minor ? minorChords : majorChords;
    // Starts an octave above the tonic; the walk is kept between degrees 3 and 14 below.
    int melodyDegree = 7;
    for (int beat = 0; beat < beats; ++beat) {
        const quint32 at = quint32(beat) * kTicksPerBeat;
        const int bar = beat / 4;
        const int chord = progression[bar % 4];
        const int accent = beat % 4 == 0 ? 10 : 0;
        // Chords: held for the bar, or broken into eighths.
        if (style.arpeggio) {
            for (int half = 0; half < 2; ++half) {
                // Cycles the triad's root, third and fifth through the eighths, continuing across
                // beats: beat 0 plays 0,1, beat 1 plays 2,0, beat 2 plays 1,2.
                const int tone = ((beat % 4) * 2 + half) % 3;
                track.Note(1, ScaleNote(style, chord + 2 * tone) - 12, style.velocity - 20 + accent,
                    at + quint32(half * kTicksPerBeat / 2), kTicksPerBeat / 2);
            }
        } else if (beat % 4 == 0) {
            // Held chord: three tones an octave down, on each bar's first beat, ending 10 ticks
            // before the bar does.
            for (int tone = 0; tone < 3; ++tone)
                track.Note(1, ScaleNote(style, chord + 2 * tone) - 12, style.velocity - 25, at, 4 * kTicksPerBeat - 10);
        }
        // Bass on the root, every beat (every other in slow pieces).
        if (style.bpm >= 90 || beat % 2 == 0)
            track.Note(2, ScaleNote(style, chord) - 24, style.velocity - 10 + accent, at, kTicksPerBeat - 20);
        // Melody: a walk over the scale, leaning on the chord's tones.
        const quint32 step = quint32(kTicksPerBeat / style.notesPerBeat);
        for (int n = 0; n < style.notesPerBeat; ++n) {
            // Random step of up to two degrees either way, clamped to the melody range.
            std::uniform_int_distribution<int> move(-2, 2);
            melodyDegree = std::clamp(melodyDegree + move(random), 3, 14);
            // On every other beat the first note jumps to a chord tone an octave up, chosen by the
            // walk's position modulo 3; this can land above 14 until the next step clamps it.
            if (n == 0 && beat % 2 == 0)
                melodyDegree = chord + 7 + 2 * (melodyDegree % 3);
            std::uniform_int_distribution<int> rest(0, 9);
            // One note in ten, on average, becomes a rest.
            if (rest(random) == 0)
                continue;
            track.Note(0, ScaleNote(style, melodyDegree), style.velocity + accent, at + n * step, step - 10);
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hat in eighths.
        if (style.drums) {
            // Channel 9 is the General-MIDI percussion channel, where the note number picks the
            // drum.
            track.Note(9, beat % 2 == 0 ? 36 : 38, style.velocity, at, kTicksPerBeat / 4);
            track.Note(9, 42, style.velocity - 30, at, kTicksPerBeat / 4);
            track.Note(9, 42, style.velocity - 40, at + kTicksPerBeat / 2, kTicksPerBeat / 4);
        }
    }
    QByteArray file("MThd", 4);
    // Header chunk: length 6, then format, track count and ticks per beat.
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 0, 2); // format 0: one track
    PutBigEndian(file, 1, 2);
    PutBigEndian(file, kTicksPerBeat, 2);
    const QByteArray body = track.Bytes(style.bpm);
    file.append("MTrk", 4);
    // Track length must be known before the body is written, hence building the body first.
    PutBigEndian(file, quint32(body.size()), 4);
    file.append(body);
    return file;
}

bool CanRenderMidi()
{
    // Both are needed: the program on PATH and the sound font file.
    return !QStandardPaths::findExecutable(QStringLiteral("fluidsynth")).isEmpty() && QFile::exists(kSoundFont);
}

namespace {

// The samples of a 16-bit PCM RIFF/WAVE file, channels mixed down.
std::vector<float> MonoOfWav(const QByteArray &wav)
{
    // Chunks start after the 12-byte RIFF header; anything shorter or not RIFF yields no samples.
    if (wav.size() < 12 || !wav.startsWith("RIFF"))
        return {};
    int channels = 0;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        quint32 size = 0;
        std::memcpy(&size, wav.constData() + at + 4, 4);
        const qsizetype body = at + 8;
        // Only 16-bit PCM is read; any other format ends the scan with an empty result.
        if (id == "fmt " && size >= 16) {
            quint16 format = 0, count = 0, bits = 0;
            std::memcpy(&format, wav.constData() + body, 2);
            std::memcpy(&count, wav.constData() + body + 2, 2);
            std::memcpy(&bits, wav.constData() + body + 14, 2);
            if (format != 1 || bits != 16)
                return {};
            channels = count;
        } else if (id == "data" && channels > 0) {
            // Size is clamped to the bytes actually present, so a truncated file yields the frames
            // it holds.
            const qsizetype bytes = std::min<qsizetype>(size, wav.size() - body);
            const qsizetype frames = bytes / (2 * channels);
            std::vector<float> mono(size_t(frames), 0.0f);
            for (qsizetype f = 0; f < frames; ++f) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    qint16 sample = 0;
                    std::memcpy(&sample, wav.constData() + body + (f * channels + c) * 2, 2);
                    sum += float(sample) / 32768.0f;
                }
                mono[size_t(f)] = sum / float(channels);
            }
            return mono;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte.
        at = body + qsizetype(size) + (size & 1);
    }
    return {};
}

} // namespace

std::vector<float> RenderedPiece(const MidiStyle &style, double seconds, int rate)
{
    // Cache and lock are shared by every caller; the render runs under the lock, so concurrent
    // callers wait rather than render the same piece twice.
    static std::mutex lock;
    static QMap<QString, std::vector<float>> renders;
    const QString key = QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(style.name)).arg(seconds).arg(rate);
    std::lock_guard guard(lock);
    if (const auto found = renders.constFind(key); found != renders.constEnd())
        return *found;
    // Failures return before the insert, so nothing empty is cached and a later call tries again.
    if (!CanRenderMidi())
        return {};
    // Temporary folder and both files are removed when the function returns.
    QTemporaryDir dir;
    const QString midi = dir.filePath(QStringLiteral("piece.mid"));
    const QString wav = dir.filePath(QStringLiteral("piece.wav"));
    QFile out(midi);
    if (!out.open(QIODevice::WriteOnly) || out.write(MidiPiece(style, seconds)) < 0)
        return {};
    out.close();
    QProcess synth;
    synth.start(QStringLiteral("fluidsynth"),
        {QStringLiteral("-ni"), QStringLiteral("-q"), QStringLiteral("-g"), QStringLiteral("0.6"),
            QStringLiteral("-r"), QString::number(rate), QStringLiteral("-F"), wav, kSoundFont, midi});
    // A render that does not end within 120 s or exits non-zero counts as a failure.
    if (!synth.waitForFinished(120000) || synth.exitCode() != 0)
        return {};
    QFile in(wav);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    std::vector<float> mono = MonoOfWav(in.readAll());
    // Drops the spare beats' tail: 10 s at 44100 Hz keeps at most 441000 samples.
    mono.resize(std::min(mono.size(), size_t(seconds * rate)));
    renders.insert(key, mono);
    return mono;
}

std::vector<float> Crossfaded(const std::vector<float> &a, const std::vector<float> &b, double changeAt, double fade,
    int rate)
{
    // Fade is centred on the change, and b starts where the fade starts. With changeAt 10, fade 2
    // and rate 1000, b begins at sample 9000, the mix is 0.5 at 10 s and 1 at 11 s.
    const double fadeStart = changeAt - fade / 2;
    const size_t bStart = size_t(std::max(0.0, fadeStart) * rate);
    // Output ends where b ends; any of a past that point is dropped, and a shorter a contributes
    // silence.
    std::vector<float> out(bStart + b.size(), 0.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        // Zero fade gives a hard cut at changeAt.
        const double mix = fade > 0 ? std::clamp((t - fadeStart) / fade, 0.0, 1.0) : (t >= changeAt ? 1.0 : 0.0);
        const double va = i < a.size() ? a[i] : 0.0;
        const double vb = i >= bStart && i - bStart < b.size() ? b[i - bStart] : 0.0;
        out[i] = float((1 - mix) * va + mix * vb);
    }
    return out;
}

} // namespace wc::test
