// Song changes found in the audio where a station leaves no gap, tried on
// generated music-like songs: chords of several notes with overtones, a
// kick and hi-hat on the beat, some noise, each song at its own loudness.

#include "recorder/SongChangeFinder.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

using wc::SongChangeFinder;

namespace {

struct Style {
    double root;     // Hz of the first chord's lowest note
    double bpm;      // beats per minute
    double rolloff;  // how fast overtones fade (0..1, higher is brighter)
    double gain;     // loudness
    double noise;    // share of noise in the mix
    double hatLevel; // hi-hat loudness
    unsigned seed;
};

// `seconds` of a song in the given style, starting at the beginning of a bar.
std::vector<float> MusicLike(const Style &style, double seconds)
{
    constexpr int rate = SongChangeFinder::SampleRate;
    const size_t count = size_t(seconds * rate);
    std::vector<float> out(count);
    std::mt19937 random(style.seed);
    std::uniform_real_distribution<double> noise(-1, 1);
    const double beat = 60.0 / style.bpm;
    // I - vi - IV - V, as frequency ratios of the root.
    const double chords[4][3] = {{1, 1.26, 1.5}, {0.84, 1, 1.26}, {1.335, 1.68, 2}, {1.5, 1.89, 2.245}};
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const int bar = int(t / (4 * beat));
        const double *chord = chords[bar % 4];
        double value = 0;
        for (int note = 0; note < 3; ++note) {
            const double f = style.root * chord[note];
            double amplitude = 1;
            for (int h = 1; h <= 6; ++h, amplitude *= style.rolloff)
                value += amplitude * std::sin(2 * std::numbers::pi * f * h * t) / 6;
        }
        const double inBeat = std::fmod(t, beat);
        value += 1.2 * std::exp(-inBeat * 30) * std::sin(2 * std::numbers::pi * 55 * inBeat); // kick
        const double inHalf = std::fmod(t, beat / 2);
        value += style.hatLevel * std::exp(-inHalf * 120) * noise(random); // hi-hat
        value += style.noise * noise(random);
        out[i] = float(style.gain * value / 3);
    }
    return out;
}

// Song a for `changeAt` seconds, then song b, crossfaded over `fade` seconds.
std::vector<float> Joined(const Style &a, const Style &b, double changeAt, double fade, double length)
{
    constexpr int rate = SongChangeFinder::SampleRate;
    const auto first = MusicLike(a, changeAt + fade / 2 + 0.1);
    const auto second = MusicLike(b, length - changeAt + fade / 2 + 0.1);
    std::vector<float> out(size_t(length * rate));
    const double fadeStart = changeAt - fade / 2;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        double mix = fade > 0 ? std::clamp((t - fadeStart) / fade, 0.0, 1.0) : (t >= changeAt ? 1.0 : 0.0);
        const size_t j = size_t(std::max(0.0, (t - fadeStart) * rate));
        const double va = i < first.size() ? first[i] : 0.0;
        const double vb = j < second.size() ? second[j] : 0.0;
        out[i] = float((1 - mix) * va + mix * vb);
    }
    return out;
}

const Style kStyles[] = {
    {220, 100, 0.5, 0.30, 0.02, 0.3, 1},
    {330, 128, 0.8, 0.18, 0.05, 0.6, 2},
    {196, 90, 0.65, 0.40, 0.10, 0.2, 3},
};

} // namespace

// Every pair of songs, joined hard and with crossfades of up to a second,
// the announcement up to 3 s early or late, searched within 6 s of it.
TEST(SongChangeFinder, FindsTheChangeWithinASecond)
{
    double worst = 0;
    int cases = 0;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        for (const double fade : {0.0, 0.5, 1.0}) {
            const double changeAt = 12;
            const auto audio = Joined(kStyles[a], kStyles[b], changeAt, fade, 24);
            for (const double late : {-3.0, 0.0, 3.0}) {
                const double mark = changeAt + late;
                const auto found = SongChangeFinder::FindInSamples(audio, mark - 6, mark + 6);
                ++cases;
                ASSERT_TRUE(found) << a << "->" << b << " fade " << fade << " mark " << mark;
                const double error = std::abs(*found - changeAt);
                worst = std::max(worst, error);
                EXPECT_LE(error, 1.0) << a << "->" << b << " fade " << fade << " mark " << mark << " found " << *found;
            }
        }
    }
    std::printf("song changes: %d cases, worst distance from the true change %.2f s\n", cases, worst);
}

// Within one song (chord changes, beats) nothing stands out as a change:
// the caller keeps its padding.
TEST(SongChangeFinder, NoChangeWithinOneSong)
{
    for (const Style &style : kStyles) {
        const auto audio = MusicLike(style, 24);
        EXPECT_FALSE(SongChangeFinder::FindInSamples(audio, 6, 18)) << style.seed;
    }
}

// The same through a recorded MP3 file, as the recording session asks: the
// found change is in seconds of the file. A recording at the usual 44.1 kHz
// is read without FFmpeg, which a catcher copying streams never loads.
TEST(SongChangeFinder, FindsTheChangeInARecordedFile)
{
    const auto ffmpegLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec");
    };
    const bool loadedBefore = ffmpegLoaded();
    const auto mono = Joined(kStyles[0], kStyles[2], 20, 0.5, 32);
    wc::test::TempDir dir;
    for (const int factor : {2, 1}) {
        // Stereo at 44.1 kHz (each sample held for two), then at the
        // finder's own rate.
        std::vector<float> stereo;
        stereo.reserve(mono.size() * 2 * size_t(factor));
        for (const float sample : mono) {
            for (int i = 0; i < 2 * factor; ++i)
                stereo.push_back(sample);
        }
        const int rate = SongChangeFinder::SampleRate * factor;
        const QString file
            = dir.write(QStringLiteral("song %1.mp3").arg(rate), wc::test::EncodeMp3(stereo, rate, 2, 128));
        const auto found = SongChangeFinder::FindInFile(file, 22, 6); // announced 2 s late
        ASSERT_TRUE(found) << rate;
        EXPECT_NEAR(*found, 20, 1.0) << rate;
        if (!loadedBefore)
            EXPECT_FALSE(ffmpegLoaded()) << rate;
    }
    EXPECT_FALSE(SongChangeFinder::FindInFile(dir.file("missing.mp3"), 22, 6));
}
