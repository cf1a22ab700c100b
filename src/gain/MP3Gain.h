#pragma once

#include "gain/ConsoleRemote.h"
#include "gain/MP3GainOutput.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace wc {

class SongWorkCopy;
class TPlayList;

enum class GainMode {
    Apply,   // evens out each song's loudness (mp3gain -r), recording the change
    Undo,    // takes back each recorded change (mp3gain -g)
    Analyse, // measures only; no file and no entry changes
};

// What became of one song of a run.
struct GainResult {
    int index = -1;       // in the playlist
    QString file;         // full path
    bool ok = false;      // false: the song is as it was (error tells why)
    bool ran = false;     // mp3gain was run for it (undo passes over songs without a recorded change)
    bool changed = false; // the file (and its gain code) changed
    QString error;
    int change = 0;      // gain steps (1.5 dB) applied, or suggested when analysing
    int gainCode = 256;  // the song's gain code afterwards
    double loudness = 0; // dB, mp3gain's scale (89 dB is its target); 0 when not measured
    double peak = 0;     // highest sample before the change, 1 = full scale
};

// Evens out the loudness of a playlist's songs with Debian's mp3gain, one
// process per song, and takes it back; records each change in the song's
// gain code (see GainCode) and in its playlist entry.
//
// Every song is changed through a SongWorkCopy: mp3gain changes the copy,
// the new gain code is written into the copy's tags, and only then does the
// copy replace the song in one step and the entry take the new code. So a
// cancel, a killed or failing mp3gain, or a code that cannot be recorded
// leaves song and entry as they were, and afterwards the entries' codes
// match the files. The file names mp3gain prints are read back exactly, as
// table columns (MP3GainOutput).
//
// User-interface thread only: Process blocks, spinning a local event loop
// while each mp3gain runs.
class TMP3Gain : public TConsoleRemote {
    Q_OBJECT
public:
    // Asks the program (a name found in PATH, or a path) for its version
    // once, without progress; Available() tells whether it could be run.
    explicit TMP3Gain(const QString &program = QStringLiteral("mp3gain"), QObject *parent = nullptr);

    bool Available() const { return m_available; }
    // What the program said about its version ("mp3gain version 1.6.2").
    const QString &Version() const { return m_version; }

    // Works through every entry of the list in order. Status per entry while
    // it runs (UserValue): -1 not touched, 10001 its gain code changed; all
    // are -1 again when Process returns. Stops after the song a cancel hit
    // (that song stays as it was). Returns one result per song looked at.
    std::vector<GainResult> Process(TPlayList &list, GainMode mode, const GainProgress &progress = {});
    // Called after each song, before the next one starts.
    std::function<void(const GainResult &)> OnSongDone;
    // The rows whose gain code changed in the last Process, for the view to
    // select.
    const QList<int> &ChangedRows() const { return m_changedRows; }
    bool WasCancelled() const { return m_cancelled; }

protected:
    void OutputLines(const QStringList &lines, ConsoleReport &report) override;
    void ErrorLines(const QStringList &lines, ConsoleReport &report) override;
    void Finished(bool success) override;

private:
    GainResult ProcessSong(TPlayList &list, int index, GainMode mode, const GainProgress &progress);
    bool RunOn(const QString &file, const QStringList &options, GainResult &result);
    bool ChangeSong(TPlayList &list, GainMode mode, GainResult &result);
    bool Record(TPlayList &list, SongWorkCopy &copy, int code, GainResult &result);
    void ReadLines(const QStringList &lines, ConsoleReport &report);

    MP3GainOutput m_output;
    GainMode m_mode = GainMode::Analyse;
    QString m_version;
    bool m_available = false;
    bool m_probing = false;
    bool m_cancelled = false;
    QList<int> m_changedRows;
};

} // namespace wc
