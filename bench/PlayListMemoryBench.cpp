// Memory of a long playlist.
//   playlist_memory_bench [N]   writes a playlist of N (200,000) song paths,
//                               loads it and prints the resident memory it
//                               took, in all and per entry, and the time.

#include "library/PlayList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

// Returns the VmRSS figure in kB: for a line "VmRSS:   51200 kB" it trims "51200 kB", splits at
// the space and parses 51200; 0 if the file or line is missing.
long ResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

long PeakResidentKB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak in kB on Linux, so it includes writing the playlist file as
    // well.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.m3u"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < count; ++i) {
            file.write(QStringLiteral("/home/member/Music/Wavecatchery.FM/2026-12-%1/Artist %2 - Song number %3 "
                                      "(Radio Edit).MP3\n")
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                           .arg(i % 4999)
                           .arg(i)
                           .toUtf8());
        }
    }
    // Taken after the file is written and closed, so the difference is mostly the list and its
    // attached lines.
    const long before = ResidentKB();
    QElapsedTimer timer;
    timer.start();
    wc::TPlayList list;
    QStringList lines;
    list.AttachStrings(&lines);
    list.LoadFromFile(path);
    const qint64 ms = timer.elapsed();
    const long after = ResidentKB();
    std::printf("%d entries loaded in %lld ms\n", list.Count(), static_cast<long long>(ms));
    // Bytes per entry is (after - before) * 1024 / count, e.g. 40000 kB over 200000 entries gives
    // 204.8; qMax keeps an empty list from dividing by zero.
    std::printf("resident: %.1f MB for the list (%.0f bytes per entry), process %.1f MB, peak %.1f MB\n",
        (after - before) / 1024.0, (after - before) * 1024.0 / qMax(1, list.Count()), after / 1024.0,
        PeakResidentKB() / 1024.0);
    // Fails when fewer or more entries were loaded than paths written.
    return list.Count() == count ? 0 : 1;
}
