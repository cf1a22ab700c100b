// What following the music costs the level meter.
//   level_meter_bench [SECONDS]   shows a stereo meter (32 x 152) on the
//                                 offscreen platform and feeds it a moving,
//                                 music-like level 25 times a second for
//                                 SECONDS (10) of wall-clock time, twice:
//                                 once as the player does (the meter repaints
//                                 the segments that switched), once with the
//                                 whole meter repainted every frame. Prints
//                                 the frames fed and painted per second and
//                                 the process's CPU time as a share of one
//                                 core; then the CPU time of one frame's
//                                 update and paint, measured back to back.
//   Target: 25 frames per second for under 1 % of a core.

#include "gui/players/FBVUMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>

#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A level that moves like music: a beat of 2 per second on a slow swell,
// the two sides a little apart, with some flutter; in dB from -45 to 0.
void MusicLevels(long frame, double &left, double &right)
{
    const double t = frame / 25.0;
    const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * t / 7.0);
    const double beat = std::exp(-6.0 * std::fmod(t, 0.5));
    const double flutter = std::sin(frame * 12.9898) * 0.5 + 0.5;
    const double dB = -45.0 + 30.0 * swell + 12.0 * beat + 3.0 * flutter;
    left = std::pow(10.0, std::min(dB, 0.0) / 20);
    right = std::pow(10.0, std::min(dB - 4.0 * std::sin(2 * M_PI * t / 3.0), 0.0) / 20);
}

class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct RunResult {
    long frames = 0;
    long paints = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

RunResult Run(wc::TFBVUMeter &meter, PaintCounter &counter, double seconds, bool forceRepaint)
{
    RunResult result;
    long frame = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(40);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        double left = 0, right = 0;
        MusicLevels(frame++, left, right);
        meter.SetLevels(left, right);
        if (forceRepaint)
            meter.repaint();
    });
    // A loop of its own: quitting the application's would close the meter.
    QEventLoop loop;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);

    const long paintsBefore = counter.paints;
    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    timer.start();
    stop.start(int(seconds * 1000));
    loop.exec();
    timer.stop();
    result.cpuSeconds = CpuSeconds() - cpuBefore;
    result.wallSeconds = wall.nsecsElapsed() / 1e9;
    result.frames = frame;
    result.paints = counter.paints - paintsBefore;
    return result;
}

void Print(const char *what, const RunResult &r)
{
    std::printf("%-34s %6.1f frames/s fed, %6.1f painted/s, CPU %5.2f %% of one core (%.3f s in %.1f s)\n", what,
        r.frames / r.wallSeconds, r.paints / r.wallSeconds, 100.0 * r.cpuSeconds / r.wallSeconds, r.cpuSeconds,
        r.wallSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 10.0;

    wc::TFBVUMeter meter;
    PaintCounter counter;
    meter.installEventFilter(&counter);
    meter.show();
    QElapsedTimer shown;
    shown.start();
    while (!(meter.windowHandle() && meter.windowHandle()->isExposed() && counter.paints > 0) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (counter.paints == 0) {
        std::fprintf(stderr, "the meter was never painted\n");
        return 1;
    }

    std::printf("level meter %dx%d, %d segments a column, stereo, %.0f s a run on the %s platform\n", meter.width(),
        meter.height(), meter.Scale().Top() + 1, seconds, qPrintable(QGuiApplication::platformName()));
    const RunResult changed = Run(meter, counter, seconds, false);
    Print("switched segments repainted:", changed);
    const RunResult whole = Run(meter, counter, seconds, true);
    Print("whole meter repainted each frame:", whole);

    // The work of a frame alone, without the waits between frames.
    constexpr long frames = 20000;
    for (const bool forceRepaint : {false, true}) {
        const double cpuBefore = CpuSeconds();
        for (long f = 0; f < frames; ++f) {
            double left = 0, right = 0;
            MusicLevels(f, left, right);
            meter.SetLevels(left, right);
            if (forceRepaint)
                meter.repaint();
            else
                QCoreApplication::processEvents();
        }
        const double perFrame = (CpuSeconds() - cpuBefore) / frames;
        std::printf("one frame, %-24s %6.1f us CPU (%.3f %% of a core at 25 frames/s)\n",
            forceRepaint ? "whole meter repainted:" : "switched segments:", perFrame * 1e6, perFrame * 25 * 100);
    }
    const bool met = changed.frames / changed.wallSeconds >= 24.5 && changed.cpuSeconds / changed.wallSeconds < 0.01;
    std::printf("target (25 frames/s under 1 %% of a core): %s\n", met ? "met" : "missed");
    return 0;
}
