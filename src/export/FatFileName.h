#pragma once

#include <QString>

// Names of files and folders written to a portable player or a memory card,
// which are FAT file systems: the characters FAT refuses never reach it, and
// no name is longer than FAT (and the folder a player is mounted on) takes.
// Pure functions of their arguments.
namespace wc {

// The longest name written, in bytes of UTF-8: FAT allows 255 UTF-16 units,
// and every UTF-16 unit takes at least one byte, so a name within this many
// bytes also fits FAT and every Linux file system.
inline constexpr int FatNameMaxBytes = 255;

// One folder or file name made fit for FAT: \ / : * ? " < > | and control
// characters become "_", and so does each character beyond the Basic
// Multilingual Plane (players that read names as UCS-2 would show two
// broken halves); blanks and dots at the ends go (FAT drops them,
// which would make two names one), an empty result becomes "_", and the name
// is cut at a character boundary so that it and `keep` (an extension kept
// whole, ".MP3") together stay within FatNameMaxBytes.
QString FatSafeName(const QString &name, const QString &keep = QString());

// "Artist - Title.MP3", made FAT-safe as a whole (artist and title may hold
// any character a tag holds); ext is the program's own and kept as given.
QString FatSongFileName(const QString &artist, const QString &title, const QString &ext);

} // namespace wc
