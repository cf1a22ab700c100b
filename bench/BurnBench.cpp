// What burning costs, without a burner.
//   burn_bench [MEGABYTES]  writes songs of 4 to 6 MB (MEGABYTES in all, 500
//                           by default) and builds a data disc of them onto
//                           libburn's stdio: pseudo-drive (an image file)
//                           with the burner, and with `xorriso` (Joliet, ISO
//                           level 3, as the burner writes), alternately three
//                           times each, and prints the best rate of each and
//                           their ratio. Then decodes songs into CD audio as
//                           a burn reads them (an MP3 through libmpg123 and
//                           an AAC song through FFmpeg, each 3 minutes of
//                           music rendered by fluidsynth, or of tones where
//                           it is missing) and prints how many times real
//                           time that runs on one core.
// The songs and the images are in one temporary folder, so both builders
// read from the page cache and write to the same disk.

#include "burning/CdAudioTrack.h"
#include "burning/IBurner.h"
#include "burning/LibBurnBurner.h"

#include "RandomSongFiles.h"
#include "support/MidiSongs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <ctime>

using namespace wc;

namespace {

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds the burner took to write the image, or a negative number when it
// failed.
double BurnImage(const QStringList &songs, const QString &image)
{
    QFile::remove(image);
    LibBurnBurner burner;
    if (!burner.Initialize() || !burner.SelectDrive(QStringLiteral("stdio:") + image)) {
        std::fprintf(stderr, "burner: %s\n", qPrintable(burner.Error()));
        return -1;
    }
    BurnJob job;
    job.kind = BurnKind::Data;
    job.volumeLabel = QStringLiteral("Bench");
    for (const QString &song : songs)
        job.files.push_back({song, QLatin1Char('/') + QFileInfo(song).fileName()});
    QElapsedTimer timer;
    timer.start();
    if (!burner.StartBurn(job)) {
        std::fprintf(stderr, "burner: %s\n", qPrintable(burner.Error()));
        return -1;
    }
    BurnerState state;
    while ((state = burner.State()).running)
        QThread::msleep(5);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (state.failed) {
        std::fprintf(stderr, "burner: %s\n", qPrintable(state.error));
        return -1;
    }
    return seconds;
}

double XorrisoImage(const QString &folder, const QString &image)
{
    QFile::remove(image);
    QElapsedTimer timer;
    timer.start();
    QProcess xorriso;
    xorriso.setStandardOutputFile(QProcess::nullDevice());
    xorriso.setStandardErrorFile(QProcess::nullDevice());
    xorriso.start(QStringLiteral("xorriso"),
        {"-abort_on", "FAILURE", "-outdev", "stdio:" + image, "-volid", "Bench", "-joliet", "on", "-compliance",
            "iso_9660_level=3", "-map", folder, "/"});
    const bool ended = xorriso.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return ended && xorriso.exitStatus() == QProcess::NormalExit && xorriso.exitCode() == 0 ? seconds : -1;
}

void DataImageRate(qint64 megabytes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("songs"));
    const QStringList songs = bench::WriteRandomSongs(folder, megabytes * 1024 * 1024);
    qint64 bytes = 0;
    for (const QString &song : songs)
        bytes += QFileInfo(song).size();
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    double burner = 1e100;
    double xorriso = 1e100;
    // Alternated, so load from elsewhere on the machine falls on both.
    for (int i = 0; i < 3; ++i) {
        const double ours = BurnImage(songs, image);
        const double theirs = XorrisoImage(folder, image);
        if (ours < 0 || theirs < 0) {
            std::printf("data image: %s failed\n", ours < 0 ? "the burner" : "xorriso");
            return;
        }
        burner = qMin(burner, ours);
        xorriso = qMin(xorriso, theirs);
    }
    QFile::remove(image);
    const double mb = double(bytes) / (1024 * 1024);
    std::printf("data image of %d songs, %.0f MB: burner %.0f MB/s (%.3f s), xorriso %.0f MB/s (%.3f s): %.0f %% of "
                "xorriso\n",
        int(songs.size()), mb, mb / burner, burner, mb / xorriso, xorriso, 100.0 * xorriso / burner);
}

// 16-bit stereo at 44.1 kHz: a rendered piece, its right channel a little
// behind the left, or a chord of tones without fluidsynth.
QByteArray MusicPcm(double seconds)
{
    constexpr int Rate = 44100;
    std::vector<float> mono;
    if (test::CanRenderMidi())
        mono = test::RenderedPiece(test::MidiStyles().front(), seconds, Rate);
    if (mono.empty()) {
        mono.resize(size_t(seconds * Rate));
        for (size_t i = 0; i < mono.size(); ++i) {
            const double t = double(i) / Rate;
            mono[i] = float(0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277 * t)
                + 0.1 * std::sin(2 * M_PI * 330 * t));
        }
    }
    QByteArray pcm(int(mono.size() * 4), '\0');
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (size_t i = 0; i < mono.size(); ++i) {
        const float right = mono[i >= 30 ? i - 30 : 0];
        samples[2 * i] = qint16(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767));
        samples[2 * i + 1] = qint16(std::lround(std::clamp(right, -1.0f, 1.0f) * 32767));
    }
    return pcm;
}

bool Encode(const QString &program, const QStringList &arguments, const QByteArray &pcm)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(pcm);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Times real time of reading a song whole as CD audio, best of three, on
// this thread's CPU.
double DecodeSpeed(const QString &song)
{
    double best = 0;
    std::vector<char> sector(CdAudioTrack::SectorBytes * 16);
    for (int i = 0; i < 3; ++i) {
        const double started = ThreadCpuSeconds();
        CdAudioTrack track;
        if (!track.Open(song)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(song), qPrintable(track.Error()));
            return 0;
        }
        int n = 0;
        while ((n = track.Read(sector.data(), int(sector.size()))) > 0) { }
        const double cpu = ThreadCpuSeconds() - started;
        if (n < 0)
            return 0;
        best = qMax(best, track.Seconds() / cpu);
    }
    return best;
}

void DecodeRate()
{
    QTemporaryDir dir;
    const QByteArray pcm = MusicPcm(180);
    const QString raw = QStringLiteral("-f s16le -ar 44100 -ac 2 -i -");
    const QString mp3 = dir.filePath(QStringLiteral("song.mp3"));
    const QString aac = dir.filePath(QStringLiteral("song.m4a"));
    if (!Encode(QStringLiteral("lame"),
            {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--little-endian", "-b", "192", "-", mp3}, pcm)
        || !Encode(QStringLiteral("ffmpeg"),
            raw.split(' ') + QStringList {"-v", "error", "-c:a", "aac", "-b:a", "192k", aac}, pcm)) {
        std::printf("decoding: lame or ffmpeg failed\n");
        return;
    }
    std::printf("decoding into CD audio, one core: MP3 (libmpg123) %.0fx real time, AAC (FFmpeg) %.0fx real time\n",
        DecodeSpeed(mp3), DecodeSpeed(aac));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    DataImageRate(megabytes > 0 ? megabytes : 500);
    DecodeRate();
    return 0;
}
