// playlist_fill FOLDER: what the new playlist dialog does with a folder,
// without the window: the songs found by SongFolderReader (with all the
// folders below, as the benchmark's library has its songs in them) are added
// one by one to a playlist set up as the dialog sets up its own (long lines,
// equal titles allowed, no preset texts, no genre), each checked against the
// dialog's filter, here an empty one that keeps every song. Prints the
// display line of every entry, so the work is done in full and its result
// can be read like `taglib_scan`'s. Only the benchmarks use it.

#include "library/PlayList.h"
#include "library/SongFilter.h"
#include "library/SongFolderReader.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: playlist_fill FOLDER\n");
        return 2;
    }
    const QStringList songs = wc::SongFolderReader().ReadFolder(QFile::decodeName(argv[1]), true);

    wc::TPlayList playlist;
    QStringList lines;
    playlist.AttachStrings(&lines);
    playlist.DisplayFormat = 4;
    playlist.AllowDuplicateTitles = true;
    const wc::SongFilter filter;
    for (const QString &song : songs) {
        const int index = playlist.AddFile(song, {}, {}, {}, {}, {}, 254, false);
        if (index < 0)
            continue;
        const wc::TPlayListType *entry = playlist.SelectEntry(index);
        if (!filter.Passes(entry->Artist, entry->Title))
            playlist.Delete(index);
    }
    for (const QString &line : std::as_const(lines)) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
    }
    return playlist.Count() == songs.size() ? 0 : 1;
}
