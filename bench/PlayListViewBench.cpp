// The playlist view on long lists, as the member meets it in the playlist
// manager: opening a list until its lines are shown, scrolling through it
// page by page, sorting it and narrowing it with the filter box.
//   playlist_view_bench [--dir DIR] [N]...        (default: 10000 100000)
// For each N, writes N songs shaped like a real library (LibrarySongs.h)
// into folders of ten, reads their ends once so every run finds them in the
// page cache, and writes a playlist naming them. Then, on the offscreen
// platform, it times in a shown view of 900 x 700 pixels:
//   open    LoadList until the events are done (the lines drawn, totals shown)
//   page    the slowest of 40 Page Down steps, each drawn at once
//   sort    sorting by artist and back to the order of adding
//   filter  typing a filter ("artist 12") taking effect, and clearing it
// Times are wall-clock, best of three runs for open, in milliseconds.
// --dir DIR keeps the songs in DIR/<N> and uses them again on the next run.

#include "LibrarySongs.h"
#include "gui/library/PlayListFilter.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

using wc::TStringPlayList;

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

template<typename Work> double millisecondsOf(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

QString writeLibrary(const QString &root, int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/%2").arg(root).arg(i / 10, 5, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/Song %2.mp3").arg(folder).arg(i);
        if (!wc::bench::WriteSong(path, i)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return QString();
        }
        wc::bench::ReadEnds(path);
        lines += path.toUtf8() + "\r\n";
    }
    const QString list = root + QStringLiteral("/Library.m3u");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
        return QString();
    return list;
}

void run(int count, const QString &keep)
{
    QTemporaryDir temporary;
    const QString root = keep.isEmpty() ? temporary.path() : QStringLiteral("%1/%2").arg(keep).arg(count);
    QString list = root + QStringLiteral("/Library.m3u");
    if (!QFile::exists(list)) {
        std::printf("%d songs: writing ...\n", count);
        std::fflush(stdout);
        QDir().mkpath(root);
        list = writeLibrary(root, count);
    } else {
        std::printf("%d songs:\n", count);
    }
    if (list.isEmpty())
        return;

    TStringPlayList view;
    view.ShowLoadMessage = false; // as in the playlist manager
    view.resize(900, 700);
    view.show();
    settle();

    double open = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        view.LoadList(QString());
        settle();
        open = std::min(open, millisecondsOf([&] { view.LoadList(list); }));
    }
    if (view.ListBox()->model()->rowCount() != count)
        std::printf("  only %d lines shown\n", view.ListBox()->model()->rowCount());

    QListView &lines = *view.ListBox();
    lines.setFocus();
    double page = 0;
    for (int step = 0; step < 40; ++step) {
        page = std::max(page, millisecondsOf([&] {
            QTest::keyClick(&lines, Qt::Key_PageDown);
            lines.viewport()->repaint();
        }));
    }
    const double end = millisecondsOf([&] {
        QTest::keyClick(&lines, Qt::Key_End);
        lines.viewport()->repaint();
    });

    const double sort = millisecondsOf([&] { view.Action(QStringLiteral("SortingArtist"))->trigger(); });
    const double unsort = millisecondsOf([&] { view.Action(QStringLiteral("SortingDefault"))->trigger(); });
    const double filter = millisecondsOf([&] { view.SetFilterText(QStringLiteral("artist 12")); });
    const int shown = view.ListBox()->model()->rowCount();
    const double unfilter = millisecondsOf([&] { view.SetFilterText(QString()); });

    std::printf("  open %8.1f ms\n  page %8.1f ms (slowest of 40), end %.1f ms\n", open, page, end);
    std::printf("  sort %8.1f ms by artist, %.1f ms back\n", sort, unsort);
    std::printf("  filter %6.1f ms (%d lines), %.1f ms cleared\n", filter, shown, unfilter);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            counts << std::atoi(argv[i]);
    }
    if (counts.isEmpty())
        counts = {10000, 100000};
    for (int count : counts)
        run(count, keep);
    return 0;
}
