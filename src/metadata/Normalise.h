#pragma once

#include <QLatin1String>
#include <QString>

// Canonical forms of artist, title and album texts, names cut out of file
// names and folder paths, and the names of song files. Everything here is a
// pure function of its arguments, so the recorder, the playlist model and the
// exports all arrive at the same names for the same song.
namespace wc {

inline constexpr QLatin1String DefaultArtist("VARIOUS");
inline constexpr QLatin1String DefaultTitle("Unknown Title");
// The extension recordings are filed under; the same as the settings'
// MusicExt, repeated here so that the tag code needs no settings.
inline constexpr QLatin1String SongFileExt(".MP3");

// Folds the few accented letters of the accent table, turns "_" into blanks
// ("___" into " - "), "/" and "\" into "-" (and "-" into a blank with
// dashToSpace), shrinks runs of blanks and drops characters that are not
// allowed in file names or that differ between sources of the same title.
QString Normalise(const QString &text, bool dashToSpace);
QString StripParens(const QString &text);
// Normalise, trimmed of blanks, upper case.
QString NormaliseUpper(const QString &text, bool dashToSpace);
// Normalise, trimmed of blanks, lower case with the first letter of every word
// (after a blank, "(", "," or "-") in upper case.
QString Capitalise(const QString &text, bool dashToSpace);

QString NormaliseArtist(const QString &text);
QString NormaliseTitle(const QString &text); // album names too
QString CapitaliseName(const QString &text); // playlist names: dashes kept

// Names such as "Various Artists", "Sampler 2006" or "VA" that stand for a
// compilation rather than one artist.
bool IsVariousArtists(const QString &text);

// Field n (counted from 1) of the text split at dashes, upper case without
// parentheses. An empty field that is followed by at least two more
// characters gives "*", so that a gap in the middle of a name stays visible.
QString Token(const QString &text, int n);
// The same with the field capitalised and parentheses kept.
QString CapToken(const QString &text, int n);
// Token of the file name without folder and extension.
QString TokenFromFileName(const QString &path, int n);
// Token of the folder part: field 1 is the folder next to the drive or root.
QString TokenFromPath(const QString &path, int n);
QString CapTokenFromFileName(const QString &path, int n);
QString CapTokenFromPath(const QString &path, int n);

// The path after its drive: after the first ":\" of a Windows path, after the
// leading "/" of an absolute Linux path; empty for anything else (relative
// paths, UNC paths).
QString StripDrive(const QString &path);
// The folder part of StripDrive(path), with its closing "/" or "\".
QString PathWithoutDrive(const QString &path);

// A text from outside (the network, a tag) made fit to be part of a file
// name: path separators, control characters and the characters other file
// systems (memory cards, players) refuse become "_", blanks and dots at the
// ends go, and a name of dots only becomes "_". Never empty.
QString SafeFileNamePart(const QString &text);
// Cuts a file name stem to at most maxChars characters and maxUtf8Bytes
// bytes of UTF-8 (file systems count bytes), never inside a character.
QString CutFileStem(const QString &stem, int maxChars, int maxUtf8Bytes = 200);

// "Artist - Title.MP3".
QString SongFileName(const QString &artist, const QString &title, const QString &ext = SongFileExt);
// "007 - Artist - Title.MP3": at least three digits, so the names sort in order.
QString NumberedSongFileName(int n, const QString &artist, const QString &title, const QString &ext = SongFileExt);

} // namespace wc
