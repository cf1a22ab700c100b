/*
 * Walks folder trees with opendir and readdir, reporting song paths and unreadable folders through
 * the two callbacks. Walk resets the visited set and the cancel flag, then WalkFolder reads and
 * sorts a whole listing and closes the folder before descending, so open folders do not pile up
 * with depth. Folders are remembered by device and inode, so link loops end. A cancel seen deep in
 * the recursion sets m_cancelled, and each level returns at once.
 */
#include "library/SongFolderWalker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace wc {

namespace {

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct Entry {
    QByteArray name;
    unsigned char type;
};

// The visible entries in name order; the error of the listing, 0 if none.
int SortedEntries(DIR *dir, std::vector<Entry> &entries)
{
    // readdir returns null both at the end and on error; clearing errno before each call is what
    // tells the two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            entries.push_back({QByteArray(entry->d_name), entry->d_type});
        errno = 0;
    }
    const int error = errno;
    // Names are compared as bytes, independent of the locale, so "B.mp3" sorts before "a.mp3".
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return error;
}

unsigned char TypeFollowingLinks(const QByteArray &path)
{
    struct stat info = {};
    // stat follows the link; a missing target fails and the entry is then treated as neither
    // folder nor song.
    if (::stat(path.constData(), &info) != 0)
        return DT_UNKNOWN; // a dangling link
    if (S_ISDIR(info.st_mode))
        return DT_DIR;
    // Devices, pipes and the like come back as DT_UNKNOWN, which WalkFolder passes over.
    return S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
}

} // namespace

SongFolderWalker::SongFolderWalker(SongFound songFound, FolderFailed folderFailed)
    : m_songFound(std::move(songFound))
    , m_folderFailed(std::move(folderFailed))
{
}

bool SongFolderWalker::Walk(const QByteArray &folder)
{
    m_foldersRead.clear();
    m_cancelled = false;
    return WalkFolder(folder) && !m_cancelled;
}

bool SongFolderWalker::IsSongName(const QByteArray &name)
{
    // Compares the last four bytes without case, so "x.MP3" passes and "x.mp3.part" does not.
    return name.size() >= 4 && qstrnicmp(name.constData() + name.size() - 4, ".mp3", 4) == 0;
}

bool SongFolderWalker::WalkFolder(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        m_folderFailed(folder, Reason(errno));
        return false;
    }
    // A folder seen before counts as read, so a link loop does not make Walk report a failure.
    if (!FirstVisit(::dirfd(dir))) {
        ::closedir(dir);
        return true;
    }
    std::vector<Entry> entries;
    const int error = SortedEntries(dir, entries);
    ::closedir(dir);
    if (error != 0) {
        m_folderFailed(folder, Reason(error));
        return false;
    }

    // Avoids a double slash when the folder already ends in '/', as "/" does.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    bool allRead = true;
    for (const Entry &entry : entries) {
        if (m_cancel && m_cancel()) {
            m_cancelled = true;
            return false;
        }
        const QByteArray path = prefix + entry.name;
        const unsigned char type
            = entry.type == DT_LNK || entry.type == DT_UNKNOWN ? TypeFollowingLinks(path) : entry.type;
        if (type == DT_DIR) {
            if (m_recursive)
                allRead = WalkFolder(path) && allRead;
            if (m_cancelled)
                return false;
        } else if (type == DT_REG && IsSongName(entry.name))
            m_songFound(path);
    }
    return allRead;
}

bool SongFolderWalker::FirstVisit(int folderDescriptor)
{
    struct stat info = {};
    if (::fstat(folderDescriptor, &info) != 0)
        return true; // cannot tell, so it is read
    // insert reports false when this device and inode pair was already present.
    return m_foldersRead.insert({info.st_dev, info.st_ino}).second;
}

} // namespace wc
