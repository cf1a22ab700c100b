#pragma once

#include <QString>

// Path and secret helpers shared by the settings store and its users.
namespace wc {

// Appends '/' when the path has no file extension and does not already end
// with a separator; a path with an extension is returned unchanged.
QString WithBackslash(const QString &path);
// The folder path with exactly one trailing '/' added when it has none.
QString WithSeparator(const QString &folder);
// Removes one trailing separator ('/' or '\').
QString WithoutBackslash(const QString &path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool EnsureFolder(const QString &path);

// A path as it stands in a file written on Windows: a drive letter, a colon
// anywhere, or a UNC start. Such paths are kept as they are.
bool IsWindowsStylePath(const QString &path);

// The light obfuscation of stored secrets and service addresses. The text is
// taken as UTF-8 bytes; each byte becomes two uppercase hex digits.
QString Scramble(const QString &plain, const QString &key);
// Inverse of Scramble. Pairs that are not hex count as 0; an odd trailing digit
// is ignored. Bytes that are not UTF-8 (written by older installations in the
// Windows-1252 code page) are read in that code page.
QString Unscramble(const QString &text, const QString &key);

} // namespace wc
