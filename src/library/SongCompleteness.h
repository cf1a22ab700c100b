#pragma once

#include <QString>

namespace wc {

// How much of a wished song a recording holds. It is whole only when the
// station was heard changing to the song after tune-in and changing away
// from it again; anything else is partial, for the reason given.
enum class Completeness {
    Whole,
    TunedInLate, // the song was already playing at tune-in
    Dropped,     // the station dropped or stalled before the song's end
    TooLong,     // the longest recording ended it
    NoTitles,    // the station announced no title at all
    Stopped,     // stopped by the member or the program's end
};

// The reason in words, as the comment tag and the reports give it.
QString CompletenessText(Completeness completeness);

// The word that marks partial recordings, from the language table
// ("partial" without one).
QString PartialWord();

// Where a partial recording of the song whose whole file is `wholeFile` is
// kept: "<artist> - <title> (<partial>).MP3", the word from the language
// table. Only whole files take the wished name, so the wish stays open.
QString PartialFileName(const QString &wholeFile);

// What the comment tag of a filed recording says of it: the reason a partial
// recording gives after its mark ("partial: tuned in late", the word also in
// the language of the table), for the playlist view to show; a null string
// when the comment marks no partial recording.
QString PartialReasonOf(const QString &comment);

// The partial mark a comment carries ("partial: tuned in late"): at its
// start, as the filer writes it, or after the seven characters of a rating,
// situation and gain code, where a rating set later has put it. A null
// string when the comment carries none.
QString PartialMarkOf(const QString &comment);

// The comment that keeps both a rating code and a partial mark: the code
// first, where the playlist reads it, then the mark. When the member's word
// for partial would make it longer than maxLength, the mark takes the English
// word, which every language reads, rather than lose its reason.
QString CodeAndPartialMark(const QString &code, const QString &mark, int maxLength);

// Whether a file is named as a partial recording ("... (partial).MP3", the
// word in any language the program comes with). The name keeps the mark when
// a rating or a gain code written into the comment has taken it.
bool IsPartialFile(const QString &fileName);

} // namespace wc
