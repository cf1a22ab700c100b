// Song changes found in the audio where a station leaves no gap, tried on
// generated music-like songs: chords of several notes with overtones, a
// kick and hi-hat on the beat, some noise, each song at its own loudness.

#include "recorder/SongBoundaries.h"
#include "recorder/SongChangeFinder.h"
#include "support/MidiSongs.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

using wc::SongBoundaries;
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
// the announcement up to 3 s early or late, searched within 6 s of it:
// nearly every change is found, and each one within a second.
TEST(SongChangeFinder, FindsTheChangeWithinASecond)
{
    double worst = 0;
    int cases = 0;
    int found = 0;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        for (const double fade : {0.0, 0.5, 1.0}) {
            const double changeAt = 12;
            const auto audio = Joined(kStyles[a], kStyles[b], changeAt, fade, 24);
            for (const double late : {-3.0, 0.0, 3.0}) {
                const double mark = changeAt + late;
                const auto change = SongChangeFinder::FindInSamples(audio, mark - 6, mark + 6);
                ++cases;
                if (!change)
                    continue;
                ++found;
                const double error = std::abs(*change - changeAt);
                worst = std::max(worst, error);
                EXPECT_LE(error, 1.0) << a << "->" << b << " fade " << fade << " mark " << mark << " found " << *change;
            }
        }
    }
    std::printf("song changes: %d of %d found, worst distance from the true change %.2f s\n", found, cases, worst);
    EXPECT_GE(found, cases - 3);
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


namespace {

constexpr int kRate = SongChangeFinder::SampleRate;
constexpr double kSearch = 6;

// What a recording around the wished song keeps of it and of its
// neighbours at one end, in seconds.
struct EndResult {
    bool byChange = false; // cut at a change found in the audio (not the padding)
    double neighbour = 0;  // of the neighbouring song kept
    double lost = 0;       // of the wished song cut away
    std::string how;
};

// The session's view of a recording: announcements `offset` seconds off
// the true changes, the recording running on as long as the boundaries ask,
// the finder reading the seconds around each mark.
std::pair<EndResult, EndResult> CutRecording(
    const std::vector<float> &audio, double start, double end, double offset)
{
    SongBoundaries::Options options;
    options.paddingSeconds = 4;
    options.searchSeconds = kSearch;
    SongBoundaries songs(options);
    songs.Start("Wish");
    songs.Announcement(0.1, "X - Before", true);
    songs.Announcement(start + offset, "A - Wish");
    songs.Announcement(end + offset, "Y - After");
    double length = end + offset;
    while (!songs.ShouldFinish(length))
        length += 0.1;
    length = std::min(length, double(audio.size()) / kRate);
    const auto change = [&](double mark) {
        const double from = std::max(0.0, mark - kSearch - SongChangeFinder::SideSeconds - 0.5);
        const double to = std::min(length, mark + kSearch + SongChangeFinder::SideSeconds + 0.5);
        const std::vector<float> slice(audio.begin() + ptrdiff_t(from * kRate), audio.begin() + ptrdiff_t(to * kRate));
        auto found = SongChangeFinder::BestChange(slice, mark - kSearch - from, mark + kSearch - from);
        if (found)
            found->at += from;
        return found;
    };
    const auto kept = songs.KeptPart(length, change);
    EXPECT_TRUE(kept);
    if (!kept)
        return {};
    EndResult head, tail;
    head.byChange = kept->startHow.startsWith(QStringLiteral("change"));
    head.neighbour = std::max(0.0, start - kept->from);
    head.lost = std::max(0.0, kept->from - start);
    head.how = kept->startHow.toStdString();
    tail.byChange = kept->endHow.startsWith(QStringLiteral("change"));
    tail.neighbour = std::max(0.0, kept->to - end);
    tail.lost = std::max(0.0, end - kept->to);
    tail.how = kept->endHow.toStdString();
    return {head, tail};
}

} // namespace

// Rendered General-MIDI pieces (strings, folk, piano, a band, brass, flute
// and harp; neighbours often of the same kind) joined hard and with
// crossfades of half a second and a second, announced 3 s early, on time
// and 3 s late. Where a change is taken, at most 0.3 s of the wished song
// goes and about a second of the neighbour stays; the worst case is the two
// strings pieces in a row: a loud phrase of the slow one, a second and a
// half before its end, differs more from what went before than the change
// to the fast one does (1.6 s of the slow one kept). Where no change is
// clear the padding keeps all of the song. Most ends are found.
TEST(SongChangeFinder, FindsBothEndsOfSongsOnRenderedMusic)
{
    ASSERT_TRUE(wc::test::CanRenderMidi()) << "needs fluidsynth and fluid-soundfont-gm";
    const auto &styles = wc::test::MidiStyles();
    const int n = int(styles.size());
    constexpr double before = 20, songSeconds = 32;
    int cases = 0, startsFound = 0, endsFound = 0;
    double worstNeighbour = 0, worstLost = 0;
    for (int i = 0; i < n; ++i) {
        const auto prev = wc::test::RenderedPiece(styles[size_t((i + n - 1) % n)], 30, kRate);
        const auto wish = wc::test::RenderedPiece(styles[size_t(i)], songSeconds, kRate);
        const auto next = wc::test::RenderedPiece(styles[size_t((i + 1) % n)], 30, kRate);
        ASSERT_FALSE(prev.empty() || wish.empty() || next.empty()) << styles[size_t(i)].name;
        for (const double fade : {0.0, 0.5, 1.0}) {
            // Changes at the middle of each fade.
            const double start = before, end = before + songSeconds - fade / 2;
            auto audio = wc::test::Crossfaded(prev, wish, start, fade, kRate);
            audio = wc::test::Crossfaded(audio, next, end, fade, kRate);
            for (const double offset : {-3.0, 0.0, 3.0}) {
                const auto [head, tail] = CutRecording(audio, start, end, offset);
                const std::string where = std::string(styles[size_t(i)].name) + " fade " + std::to_string(fade)
                    + " offset " + std::to_string(offset);
                ++cases;
                for (const EndResult *e : {&head, &tail}) {
                    EXPECT_LE(e->lost, 0.3) << where << (e == &head ? " start: " : " end: ") << e->how;
                    if (e->byChange)
                        EXPECT_LE(e->neighbour, 1.6) << where << (e == &head ? " start: " : " end: ") << e->how;
                    worstLost = std::max(worstLost, e->lost);
                    if (e->byChange)
                        worstNeighbour = std::max(worstNeighbour, e->neighbour);
                }
                startsFound += head.byChange;
                endsFound += tail.byChange;
            }
        }
    }
    std::printf("rendered music: %d songs, changes found at %d starts and %d ends; where found, at most %.2f s of a "
                "neighbour kept; at most %.2f s of a song lost\n",
        cases, startsFound, endsFound, worstNeighbour, worstLost);
    EXPECT_GE(endsFound, cases * 3 / 5);
    EXPECT_GE(startsFound, cases * 3 / 5);
}

// The flute and harp fading over half a second into the strings, announced
// 3 s early and on time: three half-second boundaries around the fade come
// out within a twentieth of each other, the highest of them a block after
// it. The change is placed among all of them, at the fade: the end keeps no
// more of the strings than the margin, with 0.3 s to spare for the frames.
TEST(SongChangeFinder, PlacesAChangeSpreadOverSeveralBlocks)
{
    ASSERT_TRUE(wc::test::CanRenderMidi()) << "needs fluidsynth and fluid-soundfont-gm";
    const auto &styles = wc::test::MidiStyles();
    const size_t flute = styles.size() - 1;
    const auto prev = wc::test::RenderedPiece(styles[flute - 1], 30, kRate);
    const auto wish = wc::test::RenderedPiece(styles[flute], 32, kRate);
    const auto next = wc::test::RenderedPiece(styles[0], 30, kRate);
    ASSERT_FALSE(prev.empty() || wish.empty() || next.empty());
    constexpr double fade = 0.5, start = 20, end = start + 32 - fade / 2;
    auto audio = wc::test::Crossfaded(prev, wish, start, fade, kRate);
    audio = wc::test::Crossfaded(audio, next, end, fade, kRate);
    for (const double offset : {-3.0, 0.0}) {
        const auto [head, tail] = CutRecording(audio, start, end, offset);
        ASSERT_TRUE(tail.byChange) << offset << ": " << tail.how;
        EXPECT_LE(tail.neighbour, SongBoundaries::ChangeMarginSeconds + 0.3) << offset << ": " << tail.how;
        EXPECT_LE(tail.lost, 0.3) << offset << ": " << tail.how;
    }
}

// Within one rendered piece nothing clear enough to cut inside a song.
TEST(SongChangeFinder, NoCutInsideARenderedSong)
{
    ASSERT_TRUE(wc::test::CanRenderMidi()) << "needs fluidsynth and fluid-soundfont-gm";
    for (const auto &style : wc::test::MidiStyles()) {
        const auto piece = wc::test::RenderedPiece(style, 30, kRate);
        for (const double mark : {9.0, 15.0, 21.0}) {
            const auto change = SongChangeFinder::BestChange(piece, mark - 3, mark + 3);
            ASSERT_TRUE(change) << style.name;
            EXPECT_FALSE(change->VeryClear()) << style.name << " at " << change->at << " novelty " << change->novelty
                                              << " typical " << change->typical;
        }
    }
}

// Pure tones of equal level: the finder's blind spot for timbre and
// loudness, though their pitch classes differ.
TEST(SongChangeFinder, TonesOfEqualLevel)
{
    std::vector<float> audio = wc::test::Sine(440, 12, kRate, 1, 0.3);
    wc::test::Append(audio, wc::test::Sine(523.25, 12, kRate, 1, 0.3));
    const auto change = SongChangeFinder::BestChange(audio, 6, 18);
    ASSERT_TRUE(change);
    std::printf("tones of equal level: best change at %.2f s (true 12 s), novelty %.2f, typical %.2f, %s\n", change->at,
        change->novelty, change->typical, change->Clear() ? "clear" : "not clear");
    if (change->Clear())
        EXPECT_NEAR(change->at, 12, 0.5);
}

// The same through a recording as the catcher makes it (MP3, stereo at
// 44.1 kHz): both changes of a rendered song are found where the samples
// show them, a minute into the file as near its start.
TEST(SongChangeFinder, FindsBothEndsInARecordedFileOfRenderedMusic)
{
    ASSERT_TRUE(wc::test::CanRenderMidi()) << "needs fluidsynth and fluid-soundfont-gm";
    constexpr int rate = 44100;
    const auto &styles = wc::test::MidiStyles();
    const auto prev = wc::test::RenderedPiece(styles[1], 20, rate);
    const auto wish = wc::test::RenderedPiece(styles[2], 60, rate);
    const auto next = wc::test::RenderedPiece(styles[3], 20, rate);
    ASSERT_FALSE(prev.empty() || wish.empty() || next.empty());
    auto mono = wc::test::Crossfaded(prev, wish, 15, 0.5, rate);
    mono = wc::test::Crossfaded(mono, next, 75, 0.5, rate);
    wc::test::TempDir dir;
    const QString file
        = dir.write(QStringLiteral("recording.mp3"), wc::test::EncodeMp3(wc::test::DualMono(mono), rate, 2, 128));
    for (const double change : {15.0, 75.0}) {
        const auto found = SongChangeFinder::BestChangeInFile(file, change + 2, kSearch);
        ASSERT_TRUE(found) << change;
        EXPECT_TRUE(found->Clear()) << change << ": " << found->Measures().toStdString();
        EXPECT_NEAR(found->at, change, 0.5) << found->Measures().toStdString();
    }
}
