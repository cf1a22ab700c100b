// What measuring loudness costs.
//   gain_bench [SECONDS]  makes a song of SECONDS (180 by default) of pink
//                         noise over a chord, stereo, 44.1 kHz, 192 kbit/s
//                         MP3 (FFmpeg), then measures it five times with
//                         the ReplayGain meter (decoding included) and
//                         prints the best processor time and the times real
//                         time that is, on one core; the same for decoding
//                         alone, to show what the meter adds; and the time
//                         of one mp3gain analysis of the same song.
// The song is read from the page cache (it was just written), so the
// figures are of the work, not of the disk.

#include "gain/LoudnessMeter.h"
#include "recorder/engine/Mp3FileDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double ProcessorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double Best(int runs, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double start = ProcessorSeconds();
        work();
        best = std::min(best, ProcessorSeconds() - start);
    }
    return best;
}

bool MakeSong(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QString("anoisesrc=color=pink:amplitude=0.2:duration=%1").arg(seconds), "-f", "lavfi", "-i",
            QString("sine=frequency=220:duration=%1").arg(seconds), "-f", "lavfi", "-i",
            QString("sine=frequency=277:duration=%1").arg(seconds), "-filter_complex",
            "[0][1][2]amix=inputs=3,pan=stereo|c0=c0|c1=c0", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "192k",
            path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 180;
    QTemporaryDir dir;
    const QString song = dir.filePath("song.mp3");
    if (!MakeSong(song, seconds)) {
        std::fprintf(stderr, "ffmpeg could not make the song\n");
        return 1;
    }
    wc::LoudnessMeter meter;
    const double measure = Best(5, [&] { meter.Measure(song); });
    const double decode = Best(5, [&] {
        auto decoder = wc::engine::Mp3FileDecoder::Open(song, 44100, 2);
        std::vector<float> block(16384 * 2);
        while (decoder && decoder->Read(block.data(), 16384) > 0) { }
    });
    QElapsedTimer wall;
    wall.start();
    QProcess mp3gainRun;
    mp3gainRun.setStandardOutputFile(QProcess::nullDevice());
    mp3gainRun.start("mp3gain", {"-o", "-f", "-s", "s", "-q", song});
    mp3gainRun.waitForFinished(600000);
    const double mp3gain = wall.elapsed() / 1000.0;
    std::printf("song: %d s, loudness %.2f LUFS, peak %.4f\n", seconds, meter.Loudness(), meter.Peak());
    std::printf("ReplayGain meter (decode + measure): %.3f s processor, %.0fx real time per core\n", measure,
        seconds / measure);
    std::printf(
        "decoding alone:                      %.3f s processor, %.0fx real time per core\n", decode, seconds / decode);
    std::printf("mp3gain analysis (wall, one core):   %.3f s, %.0fx real time\n", mp3gain, seconds / mp3gain);
    return 0;
}
