#pragma once

#include "export/ExportProgress.h"

#include <QString>
#include <QStringList>

namespace wc {

class TPlayList;

// How the songs of an export are spread over folders.
enum class SplitMode {
    None = 0,      // one folder
    Megabytes = 1, // "Part1", "Part2", … of at most maxMegabytes each
    Minutes = 2,   // … of at most maxMinutes of playing time each
};

struct FolderExportOptions {
    QString exportDir; // the folder the list's folder is made in
    QString listName;  // names the list's folder and its playlist file
    SplitMode split = SplitMode::None;
    int maxMegabytes = 700;
    int maxMinutes = 80;
    bool numbered = true;       // "007 - Artist - Title.MP3", else "Artist - Title.MP3"
    bool writePlaylist = false; // "<list name>.M3U" in every folder written
    QString playlistExt = QStringLiteral(".M3U");
};

struct FolderExportResult {
    bool cancelled = false;
    int copied = 0;
    int failed = 0;        // songs that could not be copied (left out of the playlist)
    QStringList folders;   // every folder songs were copied into, in order
    QStringList playlists; // every playlist file written
    QStringList failures;  // one reason per song not copied
    qint64 bytes = 0;      // bytes copied
};

// What leaving the export folder field finds.
enum class FolderCheck {
    Usable,    // an existing folder
    Empty,     // no folder named
    Missing,   // does not exist yet: ask, then Create
    NotFolder, // something else has the name
};

// Copies the songs of a list into a folder named after the list, optionally
// split into part folders by size or playing time, each copy named from its
// tags (numbered from 1 in every folder) and each folder with a playlist of
// its copies. Names are made fit for any file system the folder may be on,
// memory cards among them. Copies are whole or absent (FileCopier); an
// existing file of the same name is replaced.
// Blocks; the caller's thread, which owns the list.
class FolderExport {
public:
    static FolderExportResult Run(
        const TPlayList &songs, const FolderExportOptions &options, const ExportProgress &progress = {});

    static FolderCheck Check(const QString &folder);
    // Creates folder with every missing parent; false when it cannot.
    static bool Create(const QString &folder);
};

} // namespace wc
