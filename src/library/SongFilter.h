#pragma once

#include <QString>

namespace wc {

// Which songs a new playlist keeps, by artist and title. Both fields are
// compared as they stand, letter case included, so they are meant to hold
// normalised texts (NormaliseArtist, NormaliseTitle) as the playlist's
// entries do.
struct SongFilter {
    QString Artist; // empty: every artist
    bool ExactArtist = false;
    QString Title; // empty: every title
    bool ExactTitle = false;

    // An empty field passes everything; otherwise the song's text must equal
    // the field (exact) or contain it. The title is asked only for a song
    // whose artist passed.
    bool Passes(const QString &artist, const QString &title) const;
};

} // namespace wc
