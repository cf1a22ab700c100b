/*
 * Index-based reads and writes over the record list of sync playlists. Every accessor goes through
 * At, which checks the range, so an index outside the list reads as empty or false and writes
 * nothing. Add searches for a duplicate name through IndexOf before it appends.
 */
#include "export/PlayListSync.h"

namespace wc {

const TPlayListSyncType *TPlayListSync::At(int index) const
{
    // The range is checked before RecordAt is called: -1 or Count() gives nullptr.
    return index >= 0 && index < Count() ? static_cast<const TPlayListSyncType *>(RecordAt(index)) : nullptr;
}

TPlayListSyncType *TPlayListSync::At(int index)
{
    return index >= 0 && index < Count() ? static_cast<TPlayListSyncType *>(RecordAt(index)) : nullptr;
}

int TPlayListSync::IndexOf(const QString &name) const
{
    // Returns the first match, so with duplicates allowed a later entry of the same name is never
    // found by name.
    for (int i = 0; i < Count(); ++i)
        if (At(i)->Name == name)
            return i;
    return -1;
}

int TPlayListSync::Add(
    const QString &name, const QString &sourceFile, const QString &songs, SyncListKind kind, bool allowDuplicate)
{
    // The search scans every entry, so each Add with duplicates refused costs time linear in the
    // list.
    if (!allowDuplicate && IndexOf(name) >= 0)
        return -1;
    auto *entry = new TPlayListSyncType;
    entry->Name = name;
    entry->SourceFile = sourceFile;
    entry->Songs = songs;
    entry->Kind = kind;
    Append(entry);
    // The new entry is taken to be the last one, at Count() - 1.
    return Count() - 1;
}

QString TPlayListSync::Name(int index) const
{
    const auto *entry = At(index);
    return entry ? entry->Name : QString();
}

QString TPlayListSync::SourceFile(int index) const
{
    const auto *entry = At(index);
    return entry ? entry->SourceFile : QString();
}

QString TPlayListSync::Songs(int index) const
{
    const auto *entry = At(index);
    return entry ? entry->Songs : QString();
}

SyncListKind TPlayListSync::Kind(int index) const
{
    const auto *entry = At(index);
    return entry ? entry->Kind : SyncListKind::None;
}

bool TPlayListSync::Ticked(int index) const
{
    const auto *entry = At(index);
    return entry && entry->Ticked;
}

bool TPlayListSync::Loaded(int index) const
{
    const auto *entry = At(index);
    return entry && entry->Loaded;
}

void TPlayListSync::SetTicked(int index, bool ticked)
{
    if (auto *entry = At(index))
        entry->Ticked = ticked;
}

void TPlayListSync::SetLoaded(int index, bool loaded)
{
    if (auto *entry = At(index))
        entry->Loaded = loaded;
}

} // namespace wc
