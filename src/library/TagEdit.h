#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wc {

class TPlayList;

// What the tag editor shows of the songs it edits and gives back.
struct TagEditValues {
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Genre;       // empty: none chosen
    int Rating = -1;     // 0 (none) to 6; -1: none chosen
    int Situation = -1;  // -1: none
    double Duration = 0; // as entries keep it: a fraction of a day
    int BitRate = 0;     // kbit/s
    int SampleRateKHz = 0;
    QString StreamText; // the channel mode of the MPEG stream
    QString Path;       // folder of the song, with its closing '/'
    QString FileName;
};

// The playlist view's edit-tags step without its windows: the values the tag
// editor starts from, and its results taken over by the entries and written
// into their song files. Each song ends wholly old or wholly new: an entry
// whose file could not be written gets its old values back. Blocks while it
// writes; user-interface thread only (the playlist's thread).
class TagEdit {
public:
    // Called before each line of a multi-song edit with the line index and
    // the number of lines; false stops the edit before that line (the songs
    // done so far keep their new tags).
    using Progress = std::function<bool(int position, int maximum)>;

    struct Result {
        int written = 0;        // songs whose files took the new tags
        bool cancelled = false; // the progress callback stopped the edit
        QStringList failed;     // "Artist - Title" of songs that kept their old tags
    };

    // current: the entry the dialog is filled from; selected: the selected
    // lines, ascending. In multi mode, artist, year, album, genre, rating and
    // situation are blanked (empty, -1) when another selected entry holds a
    // different value. Leaves the list's selection as it was.
    static TagEditValues Collect(TPlayList &list, int current, const QList<int> &selected, bool multi);

    // One song (the current line) takes year, album, genre when one is
    // chosen, title, artist, and rating and situation when they are 0 or
    // more. Several songs (multi) take only what is not empty: artist, year,
    // album (an album "-" clears it), genre, and rating and situation when
    // they are 0 or more; the title stays. Each changed song's tags are
    // written at once. The current line is selected again afterwards.
    static Result Apply(TPlayList &list, int current, const QList<int> &selected, bool multi,
        const TagEditValues &values, const Progress &progress = {});

    // Writes the current entry's title, artist, album, year, genre and a
    // comment rebuilt from its rating, situation and gain (a partial mark
    // kept after them) into its song file, and takes the comment written.
    // False when the file was not written.
    static bool WriteEntryTags(TPlayList &list);
    // The same into another file holding the song (a copy about to replace
    // it): the entry takes the comment only once the file is written.
    static bool WriteEntryTags(TPlayList &list, const QString &fileName);
};

} // namespace wc
