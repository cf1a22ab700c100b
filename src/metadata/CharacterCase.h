#pragma once

#include <QString>

// Upper and lower case one character for one character, as the normal forms
// of names and the playlists' comparisons of them need it: a text keeps its
// length and every character its place, so dash fields and token positions
// stay where they were. QString's own case change follows the full Unicode
// mappings instead, which turn "ß" into "SS" and "İ" into "i" and a combining
// dot; here a character whose other case takes more than one character stays
// as it is. A character beyond the BMP (a surrogate pair) is changed as the
// one character it is. Pure functions, any thread.
namespace wc {

QString UpperPerCharacter(const QString &text);
QString LowerPerCharacter(const QString &text);

} // namespace wc
