#pragma once

#include <QString>

namespace wc {

class TPlayList;

// What a playlist view tells of one song under the mouse. The texts come from
// the language table. User-interface thread only (the list's cursor is used).

// The rating as the hint shows it: "?" below 1, else (6 - rating) asterisks
// and the rating in parentheses ("***** (1)", " (6)").
QString RatingText(int rating);

// The hint's format: the pieces for title, artist, album, genre, year,
// duration, bit rate, size in MB and rating, one per line.
QString SongHintFormat();

// The hint of entry index filled into format, with a last line telling why
// the song is partial when its comment marks it so. Empty for an index that
// names no entry. The list's current entry is the same afterwards.
QString SongHint(TPlayList &list, int index, const QString &format);

// "Partial: tuned in late" in the language of the table, or a null string
// when neither the comment nor the file's name marks a partial recording
// (the name alone gives no reason).
QString PartialHint(const QString &comment, const QString &fileName = QString());

} // namespace wc
