/*
 * Fills title and artist in a fixed order of fallbacks: the tag texts first (unless the artist
 * names a compilation), then the file name split at its dashes, then the tag texts split as
 * "Artist - Title", then the defaults. Each result is normalised last.
 */
#include "metadata/SongNames.h"

#include "metadata/Normalise.h"

namespace wc {

namespace {

// "Name.ext" -> "Name " (the extension replaced by one blank).
QString ExtensionToBlank(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? text.left(dot) : text) + QLatin1Char(' ');
}

QString AfterFirstDash(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : text.mid(dash + 1);
}

QString BeforeFirstDash(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : text.left(dash);
}

} // namespace

SongNames SongNamesFromFileName(const QString &name, const QString &title, const QString &artist)
{
    SongNames names {title, artist};
    if (IsVariousArtists(names.Artist)) {
        // For "07 - A - T.mp3", rest is " A - T ", which gives Artist " A " and Title " T ". They
        // are not trimmed here.
        const QString rest = ExtensionToBlank(AfterFirstDash(name));
        names.Artist = BeforeFirstDash(rest);
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        names.Title = dash < 0 ? rest : rest.mid(dash + 1);
    }
    if (names.Title.isEmpty()) {
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        names.Title = ExtensionToBlank((dash < 0 ? name : name.mid(dash + 1)).trimmed());
    }
    // A title of blanks only, such as the " " a compilation name without a dash leaves, falls back
    // to the part of the tag title after its first dash.
    if (names.Title.trimmed().isEmpty())
        names.Title = AfterFirstDash(Normalise(title, false)).trimmed();
    if (names.Title.isEmpty())
        names.Title = DefaultTitle;
    names.Title = NormaliseTitle(names.Title);
    if (names.Artist.isEmpty())
        names.Artist = BeforeFirstDash(name).trimmed();
    if (names.Artist.isEmpty())
        names.Artist = BeforeFirstDash(Normalise(artist, false)).trimmed();
    if (names.Artist.isEmpty())
        names.Artist = DefaultArtist;
    names.Artist = NormaliseArtist(names.Artist);
    return names;
}

} // namespace wc
