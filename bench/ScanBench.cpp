// Reading a music library from the command line, and into a new playlist,
// against TagLib.
//   scan_bench [N] [RUNS] [--info]
//       writes N (3,000) tagged songs into folders of ten and runs
//       `wavecatchery-cli scan`, `playlist_fill` (reading the songs into a
//       playlist as the new playlist dialog does) and `taglib_scan` (a small
//       TagLib program printing the same fields) over the top folder RUNS (7)
//       times each,
//       taking turns, reading their output through a pipe; prints the median
//       wall-clock and CPU times of both and scan's speed as a multiple of
//       TagLib's (wall-clock).
//       --info times `wavecatchery-cli info` over the same files as well;
//       --keep DIR writes the songs into DIR and leaves them there.
//
// The songs are shaped like those of a real library so that no reader gains
// from a shortcut real files would not allow: 3 to 6 MB each (sparse files,
// so the audio costs no disk), an ID3v2.3 tag with the usual frames and
// padding, every fourth with a 30 KB cover picture in it, every third with
// UTF-16 texts, half of them with a Xing header, all with an ID3v1 tag at
// the end. Their ends are read once before the runs, so every run finds
// them in the page cache.
//
// The playlist is timed as a program of its own, not in this process, so
// that it pays for its start and its output as TagLib does and the two
// compare like for like; it prints each entry's display line.

#include "LibrarySongs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using wc::bench::ReadEnds;
using wc::bench::WriteSong;

struct Timing {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    int lines = 0;
    int exitCode = -1;
    QByteArray firstLine;
};

// Runs a program with its output read through a pipe, as a shell pipeline
// or a script would; the CPU time is the child's own.
Timing RunProgram(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> storage {QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    Timing timing;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return timing;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return timing;
    }
    char buffer[65536];
    bool firstDone = false;
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        const QByteArrayView chunk(buffer, n);
        timing.lines += int(chunk.count('\n'));
        if (!firstDone) {
            timing.firstLine += chunk.first(qMin<qsizetype>(n, 400));
            firstDone = timing.firstLine.contains('\n');
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    timing.wallSeconds = timer.nsecsElapsed() / 1e9;
    timing.cpuSeconds
        = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    timing.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    timing.firstLine = timing.firstLine.left(timing.firstLine.indexOf('\n'));
    return timing;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Contender {
    const char *name;
    QString program;
    QStringList arguments;
    std::vector<double> wall, cpu;
    Timing last;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool withInfo = args.removeAll(QStringLiteral("--info")) > 0;
    QString keep;
    if (const qsizetype at = args.indexOf(QStringLiteral("--keep")); at >= 0 && at + 1 < args.size()) {
        keep = args.at(at + 1);
        args.remove(at, 2);
    }
    const int n = args.size() > 0 ? args.at(0).toInt() : 3000;
    const int runs = args.size() > 1 ? args.at(1).toInt() : 7;
    const QString here = QCoreApplication::applicationDirPath();
    const QString cli = QDir(here + QStringLiteral("/../bin")).absoluteFilePath(QStringLiteral("wavecatchery-cli"));

    QTemporaryDir temporary;
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    QStringList files;
    for (int i = 0; i < n; ++i) {
        const QString folder = dir.filePath(QStringLiteral("Artist %1").arg(i / 10));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Title number %1.mp3").arg(i);
        if (!WriteSong(path, i)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }
    for (const QString &path : files)
        ReadEnds(path);

    std::vector<Contender> contenders {
        {"wavecatchery-cli scan", cli, {QStringLiteral("scan"), dir.absolutePath()}, {}, {}, {}},
        {"wavecatchery-cli scan --jsonl", cli, {QStringLiteral("scan"), QStringLiteral("--jsonl"), dir.absolutePath()},
            {}, {}, {}},
        {"taglib_scan", here + QStringLiteral("/taglib_scan"), {dir.absolutePath()}, {}, {}, {}},
        {"playlist_fill (new playlist)", here + QStringLiteral("/playlist_fill"), {dir.absolutePath()}, {}, {}, {}},
    };
    if (withInfo)
        contenders.push_back({"wavecatchery-cli info", cli, QStringList {QStringLiteral("info")} + files, {}, {}, {}});
    for (int run = 0; run < runs; ++run) {
        for (Contender &c : contenders) {
            c.last = RunProgram(c.program, c.arguments);
            c.wall.push_back(c.last.wallSeconds);
            c.cpu.push_back(c.last.cpuSeconds);
        }
    }

    std::printf("songs: %d, runs: %d (medians)\n", n, runs);
    const Contender &taglib = contenders[2];
    for (const Contender &c : contenders) {
        std::printf("%-30s wall %.3f s  cpu %.3f s  lines %d  exit %d  speed %.2fx TagLib's\n", c.name, Median(c.wall),
            Median(c.cpu), c.last.lines, c.last.exitCode, Median(taglib.wall) / Median(c.wall));
    }
    for (const Contender &c : contenders)
        std::printf("first line of %s: %s\n", c.name, c.last.firstLine.constData());
    return 0;
}
