// What the exports cost.
//   export_bench [MEGABYTES]  copies a library of songs of 4 to 6 MB
//                             (MEGABYTES in all, 400 by default; real bytes,
//                             not sparse) into a folder with the folder
//                             export and with `cp`, alternately five times
//                             each into a fresh folder, and prints the best throughput
//                             of each and their ratio; then builds the sync
//                             plan of 5,000 songs in 12 lists (folders per
//                             list, so the plan is sorted) and prints the
//                             best of 20 runs.
// Both copies read from the page cache (the library was just written), so
// the figures compare the copying itself, not the disk.

#include "export/FolderExport.h"
#include "export/SyncPlan.h"
#include "library/PlayList.h"

#include "RandomSongFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace wc;

namespace {

double Best(const std::function<double()> &run, int times)
{
    double best = 1e100;
    for (int i = 0; i < times; ++i)
        best = qMin(best, run());
    return best;
}

void CopyThroughput(qint64 megabytes)
{
    QTemporaryDir dir;
    const QStringList paths = bench::WriteRandomSongs(dir.filePath("library"), megabytes * 1024 * 1024);
    TPlayList list;
    list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
    qint64 bytes = 0;
    for (const QString &path : paths) {
        list.AddFile(path);
        bytes += QFileInfo(path).size();
    }
    int round = 0;
    const auto exportRun = [&] {
        FolderExportOptions options;
        options.exportDir = dir.filePath(QStringLiteral("export%1").arg(++round));
        options.listName = QStringLiteral("Bench");
        QDir().mkpath(options.exportDir);
        QElapsedTimer timer;
        timer.start();
        FolderExport::Run(list, options);
        const double seconds = timer.nsecsElapsed() / 1e9;
        QDir(options.exportDir).removeRecursively();
        return seconds;
    };
    const auto cpRun = [&] {
        const QString target = dir.filePath(QStringLiteral("cp%1").arg(++round));
        QDir().mkpath(target);
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(QStringLiteral("cp"), paths + QStringList {target});
        const double seconds = timer.nsecsElapsed() / 1e9;
        QDir(target).removeRecursively();
        return seconds;
    };
    // Alternated, so load from elsewhere on the machine falls on both.
    double exportSeconds = 1e100;
    double cpSeconds = 1e100;
    for (int i = 0; i < 5; ++i) {
        exportSeconds = qMin(exportSeconds, exportRun());
        cpSeconds = qMin(cpSeconds, cpRun());
    }
    const double mb = double(bytes) / (1024 * 1024);
    std::printf("copy %d songs, %.0f MB: folder export %.0f MB/s (%.3f s), cp %.0f MB/s (%.3f s): %.0f %% of cp\n",
        int(paths.size()), mb, mb / exportSeconds, exportSeconds, mb / cpSeconds, cpSeconds,
        100.0 * cpSeconds / exportSeconds);
}

void SyncPlanTime()
{
    TPlayList list;
    list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("/media/anna/PLAYER/List %1/Artist %2 - Title number %3.MP3")
                     .arg(i % 12)
                     .arg(i / 10)
                     .arg(i);
    list.LoadFromStrings(lines);
    for (int i = 0; i < list.Count(); ++i) {
        list.Select(i);
        list.SetListName(QStringLiteral("List %1 *[/media/anna/PLAYER]*").arg((i * 7) % 12));
        list.SetUserValue(i % 3 == 0 ? int(SongOrigin::Library) : int(SongOrigin::OnDevice));
        list.SetMarked(i % 11 == 0);
    }
    int records = 0;
    const double seconds = Best(
        [&] {
            QElapsedTimer timer;
            timer.start();
            records = int(SyncPlan::Build(list, true, QStringLiteral(".MP3")).size());
            return timer.nsecsElapsed() / 1e9;
        },
        20);
    std::printf("sync plan of %d songs in 12 lists: %.1f ms\n", records, seconds * 1000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 400;
    CopyThroughput(megabytes > 0 ? megabytes : 400);
    SyncPlanTime();
    return 0;
}
