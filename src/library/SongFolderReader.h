#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wc {

// The song files a playlist is to get from a folder, or from the files and
// folders dropped on it, as full paths in the order they are to be added.
// A song file is a regular file whose name ends in ".MP3" in any letter case
// (links are followed); hidden entries (".name") are passed over, as the
// command line's scan passes them over. A folder's songs come in name order
// (byte order of the names), the same on every file system, so a list built
// twice from one folder comes out the same.
//
// A folder that does not exist or cannot be read, or holds no song, gives an
// empty result and no error: there is nothing to add. Blocks on the file
// system; one thread at a time (the cancel callback runs on the caller's
// thread).
class SongFolderReader {
public:
    // Asked before each folder entry and each dropped item is looked at;
    // true stops the reading (a window lets its events run here and answers
    // whether its cancel button was pressed).
    using Cancel = std::function<bool()>;

    explicit SongFolderReader(Cancel cancel = {});

    // The songs of folder; with recursive, also those of every folder below
    // it, each folder's songs and subfolders interleaved in name order.
    // Empty when cancelled.
    QStringList ReadFolder(const QString &folder, bool recursive);

    // The songs of files and folders dropped together, in the order given:
    // a song file as it is, a folder with everything below it, anything else
    // passed over; a song reached twice (a folder dropped with one of its
    // songs) is named once, where it came first. Empty when cancelled.
    QStringList SongsOf(const QStringList &filesAndFolders);

    // Whether the last reading was cancelled.
    bool Cancelled() const { return m_cancelled; }

private:
    bool Stop();

    Cancel m_cancel;
    bool m_cancelled = false;
};

} // namespace wc
