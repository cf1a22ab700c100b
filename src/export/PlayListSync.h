#pragma once

#include "library/Records.h"

#include <QString>

namespace wc {

// Where a playlist of the sync comes from.
enum class SyncListKind : quint8 {
    None = 0,     // what an index beyond the list reads as
    OnDevice = 1, // found on the player (list file or folder scan)
    Library = 2,  // songs the member wants on the player
};

// One playlist of the sync, one line of its check list.
struct TPlayListSyncType : TRecord {
    QString Name;       // "Rock *[<root>]*", or "<list> *[brimwave]*"
    QString SourceFile; // a playlist file read when Songs is empty
    QString Songs;      // full paths, one per line (CR LF between lines)
    bool Ticked = true;
    SyncListKind Kind = SyncListKind::None;
    bool Loaded = false; // its songs were put into the song list
};

// The playlists of a sync in check-list order. Reads and writes by index
// leave the cursor where it was; an index outside the list reads as empty,
// 0 or false and writes nothing. User-interface thread.
class TPlayListSync : public TRecordList<TPlayListSyncType> {
public:
    // Appends an entry, ticked and not loaded, and returns its index; -1
    // without adding when allowDuplicate is false and an entry of exactly
    // that name (letter case counts) exists.
    int Add(
        const QString &name, const QString &sourceFile, const QString &songs, SyncListKind kind, bool allowDuplicate);

    QString Name(int index) const;
    QString SourceFile(int index) const;
    QString Songs(int index) const;
    SyncListKind Kind(int index) const;
    bool Ticked(int index) const;
    bool Loaded(int index) const;
    void SetTicked(int index, bool ticked);
    void SetLoaded(int index, bool loaded);

    // The index of the entry of that name, or -1.
    int IndexOf(const QString &name) const;

private:
    const TPlayListSyncType *At(int index) const;
    TPlayListSyncType *At(int index);
};

} // namespace wc
