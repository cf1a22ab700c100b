#pragma once

#include "library/IRecordPlaylist.h"
#include "library/SongCompleteness.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace wc {

// Files recorded songs into the day's record playlist
// ("<Recordings> Mmm (dd) yyyy.M3U" in the playlist folder): a song longer
// than the MinDuration setting is tagged ("recorded by Wavecatchery.FM" as
// the encoder) and listed; a shorter one is deleted together with its entry.
// Only a whole recording keeps the wished name; a partial one is kept as
// "<name> (partial)", marked in its comment, and replaced (file and entry)
// by the whole one once that is filed. There is at most one partial file per
// song: of two, the longer stays. A recording written under its temporary
// name (TemporaryRecording.h) takes its filed name here, and not before.
// The list keeps the name of the day it was prepared for, so songs recorded
// after midnight still go to the list of the day the program started.
// User-interface thread (it reads and writes files while the caller waits).
class RecordingFiler {
public:
    enum class Outcome {
        Kept,           // tagged and listed
        TagsFailed,     // listed, but its tags could not be written
        TooShort,       // not longer than MinDuration: deleted with its entry
        Refused,        // the list refused the file (it duplicates an entry), or a whole
                        // recording's name was taken meanwhile; left alone
        NoFile,         // nothing was recorded
        KeptPartial,    // partial: kept and listed under the partial name
        ShorterPartial, // partial, and not longer than the partial kept before: deleted
    };
    struct Result {
        Outcome outcome = Outcome::NoFile;
        QString file; // where the song is now (or was)
        int seconds = 0;
        Completeness completeness = Completeness::Whole;
        QString replacedPartial; // a partial file deleted with its entry for this one
    };
    struct Leftover {
        QString recording; // the temporary file found
        Result result;
    };

    static const QString EncoderText;

    // playlist null: the playlist model.
    explicit RecordingFiler(std::unique_ptr<IRecordPlaylist> playlist = nullptr);

    // Names the list of the given day, loads it, or writes it empty when
    // its file does not exist yet.
    void Prepare(const QDate &day);
    bool Save();
    // recordedFile: the finished recording, under its temporary name or
    // already under the name it is filed as.
    Result File(const QString &recordedFile, Completeness completeness = Completeness::Whole);
    // Files every temporary recording in the music folder, which only an
    // earlier run cut short can have left, as a stopped, partial recording:
    // kept under the partial name and listed, or deleted when too short.
    // The caller makes sure that no recording, of this process or another,
    // is being written there now.
    QList<Leftover> FileLeftovers();

    // Gives a recording its filed name: never over another file unless
    // `replace` (a longer partial recording taking the place of the kept
    // one), and then in one step, so the kept one stays until the new one has
    // the name. False when the name could not be given. Replaceable, so a
    // failing file system can be stood in for.
    std::function<bool(const QString &from, const QString &to, bool replace)> Rename;

    QString PlaylistName() const { return m_name; }
    QString PlaylistPath() const { return m_path; }
    IRecordPlaylist &Playlist() { return *m_playlist; }

    // "<Recordings> Mmm (dd) yyyy" with the English month abbreviation, as
    // in the names of record playlists made so far ("Aufnahmen Mar (12) 2003").
    static QString PlaylistNameFor(const QDate &day);

private:
    Result FileWhole(Result result);
    Result FilePartial(Result result);
    // Tags and lists the current entry, or deletes a song too short to keep.
    void KeepOrDelete(Result &result, Outcome kept, const QString &comment);
    void DeleteListed(const QString &file);

    std::unique_ptr<IRecordPlaylist> m_playlist;
    QString m_name;
    QString m_path;
};

} // namespace wc
