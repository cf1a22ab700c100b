#pragma once

#include <QString>

namespace wc {

// Title and artist of a song as lists show them, read from the song's file
// name ("Artist - Title.MP3", or "07 - Artist - Title.MP3" for a compilation)
// where the tag texts leave them open. Both come out normalised and never
// empty (DefaultTitle, DefaultArtist). A pure function of its arguments.
struct SongNames {
    QString Title;
    QString Artist;
};

// `name` is the file name without its folder, extension included. `title`
// and `artist` are what the tags (or the caller) know, empty when nothing:
// they win over the name, except that an artist naming a compilation
// ("Various Artists") takes both from the numbered form of the name. Texts
// of the form "Artist - Title" in the tags are the last resort before the
// defaults.
SongNames SongNamesFromFileName(const QString &name, const QString &title, const QString &artist);

} // namespace wc
