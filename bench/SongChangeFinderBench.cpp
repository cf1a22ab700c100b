// How fast the song change finder reads a recording: a catcher's MP3 of a
// few minutes of rendered music (fluidsynth and the GM sound font), the
// change looked for near its end, where the decoder first passes over
// everything before the window. Reports seconds of audio handled per
// second of one core, for the whole call and for the analysis alone.
// Usage: song_change_finder_bench [repeats]

#include "recorder/SongChangeFinder.h"
#include "support/MidiSongs.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

double CpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!wc::test::CanRenderMidi()) {
        std::fprintf(stderr, "needs fluidsynth and fluid-soundfont-gm\n");
        return 1;
    }
    constexpr int rate = 44100;
    const auto &styles = wc::test::MidiStyles();
    // Three minutes: two pieces of 90 s joined hard.
    const auto first = wc::test::RenderedPiece(styles[2], 90, rate);
    const auto second = wc::test::RenderedPiece(styles[5], 90, rate);
    const auto mono = wc::test::Crossfaded(first, second, 90, 0, rate);
    wc::test::TempDir dir;
    const QString file
        = dir.write(QStringLiteral("recording.mp3"), wc::test::EncodeMp3(wc::test::DualMono(mono), rate, 2, 128));
    const double length = double(mono.size()) / rate;

    // The end of a song near the end of the recording, as the session asks.
    constexpr double window = 6;
    const double mark = 90 + 2;
    const double analysed = 2 * (window + wc::SongChangeFinder::SideSeconds + 0.5);
    double fileCpu = 0;
    std::optional<wc::SongChangeFinder::Change> found;
    for (int i = 0; i < repeats; ++i) {
        const double before = CpuSeconds();
        found = wc::SongChangeFinder::BestChangeInFile(file, mark, window);
        fileCpu += CpuSeconds() - before;
    }
    // The analysis alone, on samples already decoded.
    const size_t from = size_t((mark - window - 3.5) * wc::SongChangeFinder::SampleRate);
    std::vector<float> slice;
    for (size_t i = from * 2; i < size_t((mark + window + 3.5) * rate) && i < mono.size(); i += 2)
        slice.push_back(mono[i]);
    double analysisCpu = 0;
    for (int i = 0; i < repeats; ++i) {
        const double before = CpuSeconds();
        (void)wc::SongChangeFinder::BestChange(slice, window, window + 2 * window);
        analysisCpu += CpuSeconds() - before;
    }
    fileCpu /= repeats;
    analysisCpu /= repeats;
    std::printf("recording %.0f s, change near %.0f s: found at %.2f s (true 90.00), novelty %.2f, typical %.2f\n",
        length, mark, found ? found->at : -1.0, found ? found->novelty : 0.0, found ? found->typical : 0.0);
    std::printf("whole call: %.1f ms CPU = %.0fx real time for the %.0f s window (%.0fx over all %.0f s read)\n",
        fileCpu * 1000, analysed / fileCpu, analysed, (mark + window + 3.5) / fileCpu, mark + window + 3.5);
    std::printf("analysis alone: %.1f ms CPU = %.0fx real time\n", analysisCpu * 1000, analysed / analysisCpu);
    return 0;
}
