#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <set>
#include <utility>

#include <sys/types.h>

namespace wc {

// Finds the song files (".mp3" in any letter case) in a folder and all the
// folders below it (or in that folder alone), from the folder listings alone: the listing tells each
// entry's type, so no file is asked for its attributes (only symbolic links,
// and entries of file systems that do not tell). Entries come in name order
// within each folder, a folder's songs and subfolders interleaved as they
// sort. Hidden entries (".name": recordings under way, trash) are passed
// over; a folder reached again through a symbolic link is not read twice.
// Paths are the file system's bytes (QFile::encodeName), so no name is lost
// to a conversion. Blocks on the file system; single thread.
class SongFolderWalker {
public:
    using SongFound = std::function<void(const QByteArray &path)>;
    using FolderFailed = std::function<void(const QByteArray &path, const QString &reason)>;

    // Asked before each entry of a listing is looked at; true stops the walk.
    using Cancel = std::function<bool()>;

    SongFolderWalker(SongFound songFound, FolderFailed folderFailed);

    // False when the folder or one below it could not be read; the walk goes
    // on past such a folder. False too when the walk was cancelled.
    bool Walk(const QByteArray &folder);

    // Without recursion only the folder's own songs are found; its
    // subfolders are passed over unread. Recursive by default.
    void SetRecursive(bool recursive) { m_recursive = recursive; }
    void SetCancel(Cancel cancel) { m_cancel = std::move(cancel); }
    // Whether the last Walk was stopped by the cancel callback.
    bool Cancelled() const { return m_cancelled; }

    static bool IsSongName(const QByteArray &name);

private:
    bool WalkFolder(const QByteArray &folder);
    // False for a folder read before (a link back up the tree, or a second
    // way to the same folder).
    bool FirstVisit(int folderDescriptor);

    SongFound m_songFound;
    FolderFailed m_folderFailed;
    Cancel m_cancel;
    bool m_recursive = true;
    bool m_cancelled = false;
    std::set<std::pair<dev_t, ino_t>> m_foldersRead;
};

} // namespace wc
