#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wc {

// The playlist files of one folder, as the playlist manager lists and
// changes them. A list's name is its file name without folder, up to the
// first dot; new lists are written with the program's playlist extension,
// and files with the extension in any letter case are listed. Nothing here
// asks the member anything: the window asks, then calls in.
// Blocks on the file system; any thread, one object per thread.
class PlaylistFolder {
public:
    struct List {
        QString name; // "Rock" for "Rock.Best.m3u"
        QString file; // full path of the file as it is on disk
    };

    // folder may lack its closing separator; extension as ".M3U".
    PlaylistFolder(const QString &folder, const QString &extension);

    const QString &Folder() const { return m_folder; } // with closing '/'

    // The lists of the folder, ordered by name as people read names
    // (ignoring case, numbers by value). A missing folder has none.
    QList<List> Lists() const;
    // Where a list of that name is written.
    QString FileOf(const QString &name) const;
    // A file of that name exists, in whatever letter case its extension has.
    bool Exists(const QString &name) const;

    // The name a new list made from wanted gets: CapitaliseName of it, and
    // while that is taken, "<wanted> 1", "<wanted> 2", ... Empty when
    // wanted cannot name a file (see IsUsableName).
    QString FreeName(const QString &wanted) const;
    // A name the member typed can become a file of this folder: not empty,
    // no folder separator, no control character, not hidden (leading dot).
    static bool IsUsableName(const QString &name);

    // Appends to the list file the songs it does not hold yet (lines are
    // compared exactly), writing the file anew in one piece. added counts
    // the lines appended. False when the file could not be read or written;
    // it is then left as it was.
    static bool AppendSongs(const QString &listFile, const QStringList &songs, int *added = nullptr);

    // Copies a list file into backupFolder under the name's file, replacing
    // an older backup of the same name. Creates the folder.
    bool Backup(const QString &listFile, const QString &backupFolder, const QString &name) const;
    QString BackupFileOf(const QString &backupFolder, const QString &name) const;

private:
    QString m_folder;
    QString m_extension;
};

// The names of protected lists, one per line of the lock file. A lock file
// that cannot be read protects nothing. Blocks on the file system.
class PlaylistLocks {
public:
    explicit PlaylistLocks(const QString &lockFile);

    bool Contains(const QString &name) const { return m_names.contains(name); }
    void Add(const QString &name);
    void Remove(const QString &name);
    const QStringList &Names() const { return m_names; }
    // Writes the names, one per line; false when the file could not be
    // written (it keeps what it held).
    bool Save() const;

private:
    QString m_file;
    QStringList m_names;
};

} // namespace wc
