#include "SongSynth.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace wc::demo {

namespace {

constexpr double kPeak = 0.3162;           // -10 dBFS
constexpr double kNoiseAmplitude = 3.2e-4; // -70 dBFS
constexpr double kFadeIn = 0.5;
constexpr double kFadeOut = 1.5;
constexpr double kTail = 0.8;

// splitmix64: small, and the same sequence everywhere (std::mt19937 would
// be too, but its distributions are not).
class Random {
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    quint64 Next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return int(Next() % quint64(n)); }
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }

private:
    quint64 m_state;
};

quint64 SeedFor(const QString &artist, const QString &title)
{
    quint64 hash = 0xCBF29CE484222325ull; // FNV-1a
    for (const char c : artist.toUtf8() + '\x1f' + title.toUtf8()) {
        hash ^= quint8(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

enum class Wave { Sine, Triangle, Bell };

struct Note {
    double start;  // seconds
    double length; // seconds, without the release
    double midi;
    double gain;
    double pan; // 0 left .. 1 right
    Wave wave;
    double attack;
    double decay; // time constant of the exponential fall after the attack
};

// sin(2 pi phase) for 0 <= phase < 1 from a table: the library's sin costs
// ten times as much, and a song has tens of millions of note samples.
double Sine(double phase)
{
    constexpr int kSize = 4096;
    static const std::array<double, kSize + 1> table = [] {
        std::array<double, kSize + 1> t {};
        for (int i = 0; i <= kSize; ++i)
            t[size_t(i)] = std::sin(2 * std::numbers::pi * i / kSize);
        return t;
    }();
    const double x = phase * kSize;
    const int i = std::clamp(int(x), 0, kSize - 1);
    return table[size_t(i)] + (x - i) * (table[size_t(i) + 1] - table[size_t(i)]);
}

// One period of the wave at `phase` (in cycles, 0 <= phase < 1).
double Oscillator(Wave wave, double phase)
{
    switch (wave) {
    case Wave::Sine: return Sine(phase);
    case Wave::Triangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case Wave::Bell: {
        // Second and third harmonic from the first: sin 2x = 2 sin x cos x,
        // sin 3x = 3 sin x - 4 sin^3 x.
        const double s = Sine(phase);
        const double c = Sine(phase < 0.75 ? phase + 0.25 : phase - 0.75);
        return 0.75 * s + 0.2 * (2 * s * c) + 0.05 * (3 * s - 4 * s * s * s);
    }
    }
    return 0;
}

// Adds the note to `out`. The envelope rises linearly over the attack,
// falls exponentially (one multiplication a sample) and is ramped to zero
// over the release after the note's length.
void Render(const Note &note, std::vector<float> &out, int frames)
{
    constexpr double kRelease = 0.08;
    const int first = std::max(0, int(note.start * kSongSampleRate));
    const int last = std::min(frames, int((note.start + note.length + kRelease) * kSongSampleRate));
    const double step = MidiToHz(note.midi) / kSongSampleRate;
    const double left = note.gain * std::cos(note.pan * std::numbers::pi / 2);
    const double right = note.gain * std::sin(note.pan * std::numbers::pi / 2);
    const double attack = std::max(1.0, note.attack * kSongSampleRate);
    const double fall = std::exp(-1.0 / (note.decay * kSongSampleRate));
    const double releaseStart = note.length * kSongSampleRate;
    const double release = kRelease * kSongSampleRate;
    double phase = 0;
    double level = 1;
    for (int i = first; i < last; ++i) {
        const double k = i - first;
        double env = k < attack ? k / attack : (level *= fall);
        if (k > releaseStart)
            env *= std::max(0.0, 1.0 - (k - releaseStart) / release);
        const double v = env * Oscillator(note.wave, phase);
        phase += step;
        if (phase >= 1)
            phase -= 1;
        out[size_t(i) * 2] += float(v * left);
        out[size_t(i) * 2 + 1] += float(v * right);
    }
}

// Notes of a four-bar pattern over a chord progression, repeated A A B A
// for as long as the music lasts.
std::vector<Note> Compose(Random &rnd, double musicSeconds)
{
    static constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
    static constexpr std::array<std::array<int, 4>, 5> kProgressions
        = {{{0, 5, 3, 4}, {0, 4, 5, 3}, {0, 3, 4, 4}, {5, 3, 0, 4}, {0, 3, 0, 4}}};

    const auto &scale = rnd.Below(3) == 0 ? kMinor : kMajor;
    const auto &progression = kProgressions[size_t(rnd.Below(int(kProgressions.size())))];
    const int root = 55 + rnd.Below(10);             // G3 .. E4
    const double beat = 60.0 / (84 + rnd.Below(48)); // 84 .. 131 BPM
    const Wave lead = rnd.Below(2) == 0 ? Wave::Bell : Wave::Sine;
    const double leadPan = 0.3 + 0.4 * rnd.Unit();

    auto degree = [&](int d) { // scale degree (may exceed the octave) -> semitones
        const int octave = d >= 0 ? d / 7 : (d - 6) / 7;
        return 12 * octave + scale[size_t(d - 7 * octave)];
    };

    // Two melodies of four bars, eighth notes on a grid, walking the scale
    // and landing on chord tones on the beat.
    struct Step {
        int degree; // < -100: rest
        int eighths;
    };
    std::array<std::vector<Step>, 2> phrases;
    for (auto &phrase : phrases) {
        int position = 7 + rnd.Below(3);
        for (int bar = 0; bar < 4; ++bar) {
            int used = 0;
            while (used < 8) {
                const int len = std::min(8 - used, std::array {1, 2, 2, 2, 3, 4}[size_t(rnd.Below(6))]);
                if (rnd.Below(7) == 0) {
                    phrase.push_back({-1000, len});
                } else {
                    position += std::array {-2, -1, -1, 0, 1, 1, 2, 3}[size_t(rnd.Below(8))];
                    position = std::clamp(position, 4, 13);
                    if (used % 2 == 0 && rnd.Below(2) == 0) { // pull to a chord tone
                        const int chordRoot = progression[size_t(bar)];
                        const int offset = ((position - chordRoot) % 7 + 7) % 7;
                        if (offset != 0 && offset != 2 && offset != 4)
                            position += offset == 6 ? 1 : -1;
                    }
                    phrase.push_back({position, len});
                }
                used += len;
            }
        }
    }

    std::vector<Note> notes;
    const double bar = 4 * beat;
    const int bars = int(std::ceil(musicSeconds / bar));
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const int chord = progression[size_t(b % 4)];
        // Pad: a soft triad, slightly apart on the two sides.
        for (int k = 0; k < 3; ++k) {
            notes.push_back({t0, bar * 0.95, double(root + degree(chord + 2 * k)) - 0.03 + 0.03 * k, 0.12,
                0.2 + 0.3 * k, Wave::Sine, 0.25, 2.5});
        }
        // The low line on beats one and three.
        for (int half = 0; half < 2; ++half) {
            notes.push_back({t0 + half * 2 * beat, 1.8 * beat, double(root - 12 + degree(chord)), 0.35, 0.5,
                Wave::Triangle, 0.01, 0.6});
        }
    }
    static constexpr std::array<size_t, 4> kForm = {0, 0, 1, 0};
    double t = 0;
    for (int part = 0; t < musicSeconds; ++part) {
        for (const Step &step : phrases[kForm[size_t(part % 4)]]) {
            const double length = step.eighths * beat / 2;
            if (step.degree > -100)
                notes.push_back({t, length * 0.9, double(root + degree(step.degree)), 0.3, leadPan, lead, 0.008,
                    0.35 + 0.1 * step.eighths});
            t += length;
        }
    }
    return notes;
}

// Linear gain ramps at both ends, scaled down when the music is short.
void ApplyFades(std::vector<float> &pcm, int musicFrames)
{
    const double musicSeconds = double(musicFrames) / kSongSampleRate;
    const double scale = std::min(1.0, musicSeconds / (2 * (kFadeIn + kFadeOut)));
    const int fadeIn = std::max(1, int(kFadeIn * scale * kSongSampleRate));
    const int fadeOut = std::max(1, int(kFadeOut * scale * kSongSampleRate));
    for (int i = 0; i < musicFrames; ++i) {
        double gain = 1.0;
        if (i < fadeIn)
            gain = double(i) / fadeIn;
        if (i >= musicFrames - fadeOut)
            gain = std::min(gain, double(musicFrames - 1 - i) / fadeOut);
        pcm[size_t(i) * 2] *= float(gain);
        pcm[size_t(i) * 2 + 1] *= float(gain);
    }
}

} // namespace

std::vector<float> SynthesizeSong(const QString &artist, const QString &title, double seconds)
{
    const int frames = std::max(1, int(std::lround(seconds * kSongSampleRate)));
    const double tail = std::min(kTail, seconds * 0.25);
    const int musicFrames = std::max(1, frames - int(tail * kSongSampleRate));

    Random rnd(SeedFor(artist, title));
    std::vector<float> pcm(size_t(frames) * kSongChannels, 0.0f);
    for (const Note &note : Compose(rnd, double(musicFrames) / kSongSampleRate))
        Render(note, pcm, musicFrames);

    float peak = 0;
    for (size_t i = 0; i < size_t(musicFrames) * kSongChannels; ++i)
        peak = std::max(peak, std::abs(pcm[i]));
    const float gain = peak > 0 ? float(kPeak / peak) : 0.0f;
    for (size_t i = 0; i < size_t(musicFrames) * kSongChannels; ++i)
        pcm[i] *= gain;
    ApplyFades(pcm, musicFrames);

    for (size_t i = size_t(musicFrames) * kSongChannels; i < pcm.size(); ++i)
        pcm[i] = float((2 * rnd.Unit() - 1) * kNoiseAmplitude);
    return pcm;
}

} // namespace wc::demo
