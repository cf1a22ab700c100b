/*
 * Carries the tag editor's values between playlist entries and song files. Collect reads the
 * current entry and blanks each field in which another selected entry differs. Apply puts the new
 * values into each entry through the list's cursor. WriteOrGiveBack then writes the file and, when
 * that fails, writes the old tags back and restores a Snapshot taken before the change.
 * WriteEntryTags rebuilds the comment from rating, situation and gain and keeps any partial mark
 * after that code; every step acts on list.Current().
 */
#include "library/TagEdit.h"

#include "library/PlayList.h"
#include "library/SongCompleteness.h"

namespace wc {

namespace {

constexpr int kCodeLength = 7; // rating, situation, gain: CommentPrefix

// What an entry held before the edit, to give back when its file kept the
// old tags.
struct Snapshot {
    // The comment is kept as buffer plus length; the text shown is buffer.left(length), as
    // WriteOrGiveBack rebuilds it.
    QString title, artist, album, year, genre, commentBuffer;
    int commentLength = 0;
    bool tagChanged = false;
};

Snapshot Take(const TPlayListType &entry)
{
    return {entry.Title, entry.Artist, entry.Album, entry.Year, entry.Genre, entry.CommentBuffer, entry.CommentLength,
        entry.TagChanged};
}

void GiveBack(TPlayList &list, const Snapshot &old)
{
    TPlayListType *entry = list.Current();
    list.SetTitle(old.title);
    list.SetArtist(old.artist);
    entry->Album = old.album;
    entry->Year = old.year;
    entry->Genre = old.genre;
    entry->CommentBuffer = old.commentBuffer;
    entry->CommentLength = old.commentLength;
    entry->TagChanged = old.tagChanged;
    list.RefreshLine();
}

// A comment too short to show a code hides a rating written into it (see
// TPlayListType); the code is made visible first, so the rating chosen is
// the one written.
void MakeCodeVisible(TPlayList &list)
{
    TPlayListType *entry = list.Current();
    // A comment of 3 characters, say, is replaced by the full code of the current values before
    // SetRating changes a digit of it.
    if (entry->CommentLength < kCodeLength)
        entry->SetCommentText(CommentPrefix(list.Rating(), list.Situation(), list.Gain()));
}

void TakeRatingAndSituation(TPlayList &list, const TagEditValues &values)
{
    // With neither value chosen the comment is left untouched.
    if (values.Rating < 0 && values.Situation < 0)
        return;
    MakeCodeVisible(list);
    if (values.Rating >= 0)
        list.SetRating(values.Rating);
    if (values.Situation >= 0)
        list.SetSituation(values.Situation);
}

QString SongName(const TPlayListType &entry) { return entry.Artist + QStringLiteral(" - ") + entry.Title; }

// Writes the current entry; on failure the entry and, as far as it can be
// written, the file get the old values back.
bool WriteOrGiveBack(TPlayList &list, const Snapshot &old, TagEdit::Result &result)
{
    if (TagEdit::WriteEntryTags(list)) {
        ++result.written;
        return true;
    }
    // WriteTags may have put the new texts into one of the two tags only.
    WriteTags(old.artist, old.title, old.commentBuffer.left(old.commentLength), old.album, old.year, old.genre,
        list.FullPath(), QString());
    GiveBack(list, old);
    // Read after GiveBack, so the name is the song's old artist and title.
    result.failed << SongName(*list.Current());
    return false;
}

} // namespace

TagEditValues TagEdit::Collect(TPlayList &list, int current, const QList<int> &selected, bool multi)
{
    TagEditValues values;
    const int saved = list.CurrentIndex();
    const TPlayListType *entry = list.SelectEntry(current);
    if (!entry) {
        // The selection is put back even when current names no entry, in which case every field
        // keeps its default.
        list.Select(saved);
        return values;
    }
    values.Title = entry->Title;
    values.Artist = entry->Artist;
    values.Album = entry->Album;
    values.Year = entry->Year;
    values.Genre = entry->Genre;
    values.Rating = list.Rating();
    values.Situation = list.Situation();
    values.Duration = entry->Duration;
    values.BitRate = entry->BitRate;
    values.SampleRateKHz = entry->SampleRateKHz;
    values.StreamText = entry->ChannelMode;
    values.Path = entry->Path;
    values.FileName = entry->FileName;
    if (multi) {
        for (int line : selected) {
            const TPlayListType *other = list.SelectEntry(line);
            // SelectEntry moves the cursor, so list.Rating() and list.Situation() below read this
            // other entry.
            if (!other || line == current)
                continue;
            if (other->Artist != values.Artist)
                values.Artist.clear();
            if (other->Year != values.Year)
                values.Year.clear();
            if (other->Album != values.Album)
                values.Album.clear();
            if (other->Genre != values.Genre)
                values.Genre.clear();
            if (list.Rating() != values.Rating)
                values.Rating = -1;
            if (list.Situation() != values.Situation)
                values.Situation = -1;
        }
    }
    list.Select(saved);
    return values;
}

TagEdit::Result TagEdit::Apply(TPlayList &list, int current, const QList<int> &selected, bool multi,
    const TagEditValues &values, const Progress &progress)
{
    Result result;
    if (!multi) {
        if (!list.SelectEntry(current))
            return result;
        const Snapshot old = Take(*list.Current());
        // One song takes year, album, title and artist even when empty; genre only when one is
        // chosen.
        list.SetYear(values.Year);
        list.SetAlbum(values.Album);
        if (!values.Genre.isEmpty())
            list.SetGenre(values.Genre);
        list.SetTitle(values.Title);
        list.SetArtist(values.Artist);
        TakeRatingAndSituation(list, values);
        WriteOrGiveBack(list, old, result);
        list.Select(current);
        return result;
    }

    const int maximum = list.Count();
    for (int line = 0; line < maximum; ++line) {
        // Asked before every line, selected or not: selected {2, 5} in a 10-line list gives 10
        // calls; stopping keeps what was written before that line.
        if (progress && !progress(line, maximum)) {
            result.cancelled = true;
            break;
        }
        if (!selected.contains(line) || !list.SelectEntry(line))
            continue;
        const Snapshot old = Take(*list.Current());
        if (!values.Artist.isEmpty())
            list.SetArtist(values.Artist);
        if (!values.Year.isEmpty())
            list.SetYear(values.Year);
        if (!values.Album.isEmpty())
            list.SetAlbum(values.Album);
        // "-" as the album of several songs empties all their albums.
        if (list.Album() == QLatin1String("-"))
            list.SetAlbum(QString());
        if (!values.Genre.isEmpty())
            list.SetGenre(values.Genre);
        TakeRatingAndSituation(list, values);
        WriteOrGiveBack(list, old, result);
    }
    list.Select(current);
    return result;
}

// Without a current entry nothing is written and the result is false.
bool TagEdit::WriteEntryTags(TPlayList &list) { return list.Current() && WriteEntryTags(list, list.FullPath()); }

bool TagEdit::WriteEntryTags(TPlayList &list, const QString &fileName)
{
    TPlayListType *entry = list.Current();
    if (!entry)
        return false;
    const QString code = CommentPrefix(list.Rating(), list.Situation(), list.Gain());
    // The mark is read from the present comment before that comment is replaced.
    const QString mark = PartialMarkOf(entry->Comment());
    // Code "305+012" with mark "partial: dropped" gives "305+012partial: dropped", shortened only
    // when it exceeds CommentSize.
    const QString comment = mark.isNull() ? code : CodeAndPartialMark(code, mark, TPlayListType::CommentSize);
    if (!WriteTags(list.Artist(), list.Title(), comment, list.Album(), list.Year(), list.Genre(), fileName, QString()))
        return false;
    // The entry takes the new comment only after the file was written, so a failed write leaves it
    // unchanged.
    entry->SetCommentText(comment);
    return true;
}

} // namespace wc
