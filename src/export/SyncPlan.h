#pragma once

#include <QList>
#include <QString>

namespace wc {

class TPlayList;

// Where a song of the sync's song list comes from (the entry's UserValue).
enum class SongOrigin : int {
    OnDevice = 1, // on the player already
    Library = 2,  // to be copied to the player
};

// One step of a sync: what becomes of one song of the song list.
struct SyncPlanRecord {
    QString Name;        // "<list> *   p*": list name and position, the sort key
    bool DoCopy = false; // the song is to be copied (origin Library)
    bool DoDel = false;  // the song leaves the player
    QString CopyFile;    // the song's file: on the player, or in the library
    QString FileName;    // target below the player's top folder, "\List\A - T.MP3"
    QString ListName;    // empty: the player's top folder
    qint64 FileSize = 0; // bytes
};

// Builds the plan of a sync from its song list, in list order; with
// createPaths the records of one list are brought together (ordered by list
// name, ignoring letter case, and in list order within a list). Target
// names are FAT-safe. Pure: reads the list, touches no file; about 5 µs per
// song. User-interface thread (the list's).
class SyncPlan {
public:
    static QList<SyncPlanRecord> Build(const TPlayList &songs, bool createPaths, const QString &songExt);

    // The list name an entry's list (a sync list name) gives its songs:
    // empty for the player's top folder or without createPaths, else the
    // text before the first "*", trimmed.
    static QString ListNameOf(const QString &syncListName, bool createPaths);
};

} // namespace wc
