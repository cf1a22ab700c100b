// What recording one station by stream copy costs over a long run.
//   footprint_bench [MINUTES]   starts the local demo service and records its
//                               first station with `wavecatchery-cli record
//                               --mode copy` for MINUTES (10), sampling the
//                               recorder every 5 s; prints its CPU (share of
//                               one core) and resident memory each minute and
//                               per recorded song, and whether memory grows
//                               from one song to the next.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;
    double residentMB = 0;
    double anonymousMB = 0;
    int songs = 0;
};

double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold blanks: utime and stime
    // are the 14th and 15th fields of the line.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/<pid>/status in MB: "VmRSS" (all resident pages),
// "RssAnon" (the process's own memory) or "RssFile" (mapped files, mostly
// the code of the shared libraries, which other processes share).
double StatusMB(qint64 pid, const QByteArray &field = "VmRSS")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    const QString bin = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
    QTemporaryDir dir;

    QProcess demo;
    demo.start(bin + QStringLiteral("/wavecatchery-demo-service"),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--lead"), QStringLiteral("5"),
            QStringLiteral("--song"), QStringLiteral("40"), QStringLiteral("--filler"), QStringLiteral("40")});
    if (!demo.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(demo.readLine()).section(QLatin1Char(' '), -1).trimmed();
    const QString station = base + QStringLiteral("station/1/stream.mp3");

    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(bin + QStringLiteral("/wavecatchery-cli"),
        {QStringLiteral("record"), station, QStringLiteral("--mode"), QStringLiteral("copy"), QStringLiteral("--dir"),
            dir.path(), QStringLiteral("--seconds"), QString::number(minutes * 60)});
    if (!recorder.waitForStarted()) {
        std::fprintf(stderr, "the recorder did not start\n");
        return 1;
    }
    const qint64 pid = recorder.processId();
    std::printf("recording %s by stream copy for %d min (recorder pid %lld)\n", qPrintable(station), minutes,
        static_cast<long long>(pid));
    std::printf("%6s %8s %8s %6s\n", "min", "cpu %", "RSS MB", "songs");

    std::vector<Sample> samples;
    QElapsedTimer wall;
    wall.start();
    Sample last;
    while (recorder.state() == QProcess::Running) {
        recorder.waitForFinished(5000);
        if (recorder.state() != QProcess::Running)
            break;
        demo.readAll();
        Sample now {wall.elapsed() / 1000.0, CpuSeconds(pid), StatusMB(pid), StatusMB(pid, "RssAnon"),
            int(QDir(dir.path()).entryList(QDir::Files).size())};
        if (now.residentMB <= 0)
            break; // it has just ended: no figures left to read
        samples.push_back(now);
        if (int(now.seconds / 60) != int(last.seconds / 60) && last.seconds > 0) {
            const double cpu = 100.0 * (now.cpuSeconds - last.cpuSeconds) / qMax(0.001, now.seconds - last.seconds);
            std::printf("%6d %8.3f %8.1f %6d\n", int(now.seconds / 60), cpu, now.residentMB, now.songs);
            std::fflush(stdout);
            last = now;
        } else if (last.seconds == 0) {
            last = now;
        }
    }
    demo.terminate();
    demo.waitForFinished(5000);
    if (samples.size() < 2)
        return 1;

    const Sample &end = samples.back();
    double peak = 0;
    for (const Sample &s : samples)
        peak = qMax(peak, s.residentMB);
    // Resident memory when each new song began, to see any growth.
    std::printf("\nRSS at each song's start:");
    int songs = 0;
    std::vector<double> atSongs;
    for (const Sample &s : samples) {
        if (s.songs > songs) {
            songs = s.songs;
            atSongs.push_back(s.residentMB);
            std::printf(" %.1f", s.residentMB);
        }
    }
    std::printf("\n");
    const double steadyCpu
        = 100.0 * (end.cpuSeconds - samples.front().cpuSeconds) / qMax(0.001, end.seconds - samples.front().seconds);
    std::printf("whole run: %.3f %% of one core (%.2f s CPU in %.0f s), after start-up %.3f %%\n",
        100.0 * end.cpuSeconds / end.seconds, end.cpuSeconds, end.seconds, steadyCpu);
    std::printf("resident memory: peak %.1f MB, end %.1f MB; from the second song to the last: %+.1f MB\n", peak,
        end.residentMB, atSongs.size() > 2 ? atSongs.back() - atSongs.at(1) : 0.0);
    std::printf("of which the recorder's own (anonymous) memory: %.1f MB at the end, %+.1f MB since the first minute\n",
        end.anonymousMB, end.anonymousMB - samples.at(std::min<size_t>(12, samples.size() - 1)).anonymousMB);
    return 0;
}
