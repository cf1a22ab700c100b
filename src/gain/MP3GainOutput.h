#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wc {

// One result line of mp3gain's tab-separated table (-o): the file and what
// mp3gain suggests (or applied) for it.
struct MP3GainRow {
    QString file;            // as mp3gain printed it, case kept
    int change = 0;          // gain steps of 1.5 dB mp3gain suggests/applies
    double decibels = 0;     // the same in dB, unrounded
    double maxAmplitude = 0; // highest sample, 32768 = full scale
};

// Reads what mp3gain prints for the files it was given, line by line (whole
// lines: see ConsoleLines). The table is read by its columns, counted from
// the header line ("File", "MP3 gain", …, "Max Amplitude"): a result line's
// numbers are its last columns and the file is everything before them, so
// a folder named "x.MP3" or a file name with blanks does not shift anything.
// Lines may come in any grouping and mixed with other lines (status texts,
// progress counters); a line that is no part of the table is passed over.
// Pure state, no I/O; one thread at a time.
class MP3GainOutput {
public:
    // Feeds one line of mp3gain's standard output or error.
    void FeedLine(const QString &line);
    void FeedLines(const QStringList &lines);

    const std::vector<MP3GainRow> &Rows() const { return m_rows; }
    // The last result line for exactly this file name (as passed to mp3gain).
    std::optional<MP3GainRow> RowFor(const QString &file) const;
    // mp3gain said "No changes to FILE are necessary".
    bool Unchanged(const QString &file) const { return m_unchanged.contains(file); }
    // mp3gain said it applies a gain change to FILE ("Applying … gain change
    // of N to FILE..."); the change, or nothing.
    std::optional<int> AppliedTo(const QString &file) const;
    // The lines that name a problem ("Can't …", "Error …", "… not …"), in
    // order, to tell the member why a song was left as it was.
    const QStringList &Problems() const { return m_problems; }

    // A progress counter line ("  8% of 960887 bytes analyzed", "… written"):
    // the percentage, and whether mp3gain is writing; nothing for other lines.
    struct Progress {
        int percent = 0;
        bool writing = false;
    };
    static std::optional<Progress> ProgressOf(const QString &line);

private:
    bool ReadRow(const QString &line);
    bool ReadStatus(const QString &line);

    int m_columns = 6; // what -o prints when the header went missing
    std::vector<MP3GainRow> m_rows;
    QStringList m_unchanged;
    std::vector<std::pair<QString, int>> m_applied;
    QStringList m_problems;
};

} // namespace wc
