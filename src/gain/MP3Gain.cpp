/*
 * Drives mp3gain over a playlist, one song at a time. The constructor runs it once with -v to
 * learn its version. Process calls ProcessSong for each entry, which for apply and undo goes
 * through ChangeSong: mp3gain changes a work copy (RunOn), ReadLines parses its printed lines into
 * m_output, GainCode gives the new code, and Record writes it into the copy's tags before
 * committing. m_cancelled, set by Finished, ends the loop.
 */
#include "gain/MP3Gain.h"

#include "gain/GainCode.h"
#include "gain/SongWorkCopy.h"
#include "library/PlayList.h"
#include "library/TagEdit.h"

#include <QFileInfo>

namespace wc {

namespace {

constexpr int StatusUntouched = -1;
constexpr int StatusGainChanged = 10001;
// mp3gain's reference loudness: its dB figure is the change that brings a
// song there.
constexpr double ReferenceDecibels = 89.0;
constexpr double FullScale = 32768.0;
constexpr int CodeLength = 7;

// Options common to every run on a song: the tab-separated table (-o), MPEG
// layer III assumed (-f, the extension may be ".MP3"), and no APE tag read
// or written (-s s): the gain code in the song's comment is the one record
// of a change, and the file gains no second tag.
const QStringList &TableOptions()
{
    static const QStringList options {
        QStringLiteral("-o"), QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("s")};
    return options;
}

QStringList ApplyOptions()
{
    // Track gain (-r), no question about clipping (-c), the file's time kept
    // (-p), the suggested gain unmodified (-m 0).
    return QStringList {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-m"),
               QStringLiteral("0")}
    + TableOptions();
}

QStringList UndoOptions(int code)
{
    // The recorded code is the negated change, so applying it with -g takes the change back: code
    // -3 gives -g -3.
    return QStringList {QStringLiteral("-g"), QString::number(code), QStringLiteral("-p")} + TableOptions();
}

} // namespace

TMP3Gain::TMP3Gain(const QString &program, QObject *parent)
    : TConsoleRemote(parent)
{
    SetProgramFile(program);
    SetParameters({QStringLiteral("-v")});
    // While probing, ReadLines only looks for the version line and leaves the table parser alone.
    m_probing = true;
    // A nonzero exit code still counts as available; only a failed start or a crash does not.
    m_available = Execute() && !Crashed();
    m_probing = false;
}

std::vector<GainResult> TMP3Gain::Process(TPlayList &list, GainMode mode, const GainProgress &progress)
{
    m_mode = mode;
    m_cancelled = false;
    m_changedRows.clear();
    SetProgress(&progress);
    std::vector<GainResult> results;
    // A cancel sets m_cancelled through Finished, so the loop ends after that song and fewer
    // results than entries come back.
    for (int i = 0; i < list.Count() && !m_cancelled; ++i) {
        results.push_back(ProcessSong(list, i, mode, progress));
        if (OnSongDone)
            OnSongDone(results.back());
    }
    // Every entry, processed or not, gets its status back to -1, and the selection returns to the
    // first entry.
    for (int i = 0; i < list.Count(); ++i) {
        list.SelectEntry(i);
        list.SetUserValue(StatusUntouched);
    }
    if (list.Count() > 0)
        list.SelectEntry(0);
    SetProgress(nullptr);
    return results;
}

GainResult TMP3Gain::ProcessSong(TPlayList &list, int index, GainMode mode, const GainProgress &progress)
{
    // Later list calls (FullPath, Gain, Title, SetGain, Current) act on the selected entry, so it
    // is selected first.
    list.SelectEntry(index);
    list.SetUserValue(StatusUntouched);
    GainResult result;
    result.index = index;
    result.file = list.FullPath();
    result.gainCode = list.Gain();
    const QStringList keys {
        mode == GainMode::Undo ? QStringLiteral("TXT_NormalizeReset") : QStringLiteral("TXT_NormalizeInfo"),
        QStringLiteral("TXT_SongCount")};
    // Set before any check so the text shows even for a song that fails at once.
    SetReport({keys, {list.Title(), index + 1, list.Count()}, 0, false});
    if (progress.OnText)
        progress.OnText(keys, Report().arguments);
    if (!m_available) {
        result.error = QStringLiteral("mp3gain cannot be run: %1").arg(LastError());
        return result;
    }
    if (!QFileInfo(result.file).isFile()) {
        result.error = QStringLiteral("no such file");
        return result;
    }
    if (mode == GainMode::Undo && !GainCode::IsRecorded(result.gainCode)) {
        result.ok = true; // nothing recorded, nothing to take back
        return result;
    }
    if (mode != GainMode::Analyse) {
        result.ok = ChangeSong(list, mode, result);
        return result;
    }
    // Analysing runs on the song itself with the table options only, as nothing is written.
    if (!RunOn(result.file, TableOptions(), result))
        return result;
    result.ok = true;
    return result;
}

bool TMP3Gain::ChangeSong(TPlayList &list, GainMode mode, GainResult &result)
{
    SongWorkCopy copy(result.file);
    if (!copy.Make(result.error))
        return false;
    const int code = result.gainCode;
    std::optional<int> newCode;
    if (mode == GainMode::Apply) {
        if (!RunOn(copy.Path(), ApplyOptions(), result))
            return false;
        // mp3gain reports on the copy's path; a "No changes" line counts as a change of 0.
        // Example: code 256 and an applied -3 give code 3.
        const std::optional<int> applied = m_output.AppliedTo(copy.Path());
        if (!applied && !m_output.Unchanged(copy.Path())) {
            result.error = QStringLiteral("mp3gain reported no gain change");
            return false;
        }
        result.change = applied.value_or(0);
        newCode = GainCode::AfterApply(code, result.change);
    } else {
        // A recorded change of 0 took nothing from the audio to give back.
        if (code != 0 && !RunOn(copy.Path(), UndoOptions(code), result))
            return false;
        // The change mp3gain reports must equal the code exactly; with code 0 nothing ran and the
        // check is skipped.
        if (code != 0 && m_output.AppliedTo(copy.Path()) != code) {
            result.error = QStringLiteral("mp3gain did not apply the change of %1").arg(code);
            return false;
        }
        result.change = code;
        // Example: code 3 becomes 514, which the next apply treats as not recorded.
        newCode = GainCode::AfterUndo(code);
    }
    if (!newCode) {
        result.error = QStringLiteral("a change of %1 steps cannot be recorded in the gain code %2")
                           .arg(result.change)
                           .arg(code);
        return false;
    }
    return Record(list, copy, *newCode, result);
}

bool TMP3Gain::RunOn(const QString &file, const QStringList &options, GainResult &result)
{
    // Reset so rows and status lines of an earlier song cannot be matched for this one.
    m_output = MP3GainOutput();
    SetFolder(QFileInfo(file).absolutePath());
    SetParameters(options + QStringList {file});
    result.ran = true;
    if (!Execute()) {
        result.error = m_cancelled ? QStringLiteral("cancelled") : LastError();
        return false;
    }
    if (Crashed() || ExitCode() != 0) {
        // The reason prefers mp3gain's own problem lines, then a crash, then the exit code.
        result.error = !m_output.Problems().isEmpty() ? m_output.Problems().join(QLatin1String("; "))
            : Crashed()                               ? QStringLiteral("mp3gain was stopped before it finished")
                                                      : QStringLiteral("mp3gain ended with code %1").arg(ExitCode());
        return false;
    }
    if (const auto row = m_output.RowFor(file)) {
        // Example: a suggested +3.5 dB gives loudness 85.5, and a Max Amplitude of 16384 a peak of
        // 0.5.
        result.loudness = ReferenceDecibels - row->decibels;
        result.peak = row->maxAmplitude / FullScale;
        // Apply and undo take the change from the status line instead; a missing row is no error
        // for them.
        if (m_mode == GainMode::Analyse)
            result.change = row->change;
    } else if (m_mode == GainMode::Analyse) {
        result.error = QStringLiteral("mp3gain printed no result for the song");
        return false;
    }
    return true;
}

bool TMP3Gain::Record(TPlayList &list, SongWorkCopy &copy, int code, GainResult &result)
{
    TPlayListType *entry = list.Current();
    // Saved so that a failed write or commit leaves the entry's comment text as it was.
    const QString oldBuffer = entry->CommentBuffer;
    const int oldLength = entry->CommentLength;
    // An empty or short comment would hide the code (see TPlayListType).
    if (entry->CommentLength < CodeLength)
        entry->SetCommentText(CommentPrefix(list.Rating(), list.Situation(), list.Gain()));
    list.SetGain(code);
    // The tags go into the copy; only a successful Commit replaces the song and keeps the new
    // entry state.
    if (!TagEdit::WriteEntryTags(list, copy.Path())) {
        result.error = QStringLiteral("cannot write the gain code into the tags");
    } else if (copy.Commit(result.error)) {
        list.SetUserValue(StatusGainChanged);
        list.RefreshLine();
        m_changedRows.append(result.index);
        result.changed = true;
        result.gainCode = code;
        return true;
    }
    entry->CommentBuffer = oldBuffer;
    entry->CommentLength = oldLength;
    return false;
}

void TMP3Gain::OutputLines(const QStringList &lines, ConsoleReport &report) { ReadLines(lines, report); }

void TMP3Gain::ErrorLines(const QStringList &lines, ConsoleReport &report) { ReadLines(lines, report); }

void TMP3Gain::ReadLines(const QStringList &lines, ConsoleReport &report)
{
    report.cancel = false;
    if (m_probing) {
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("version"), Qt::CaseInsensitive) && m_version.isEmpty())
                m_version = line;
        }
        return;
    }
    // Standard output and error go through the same parser, since both handlers end here.
    m_output.FeedLines(lines);
    for (const QString &line : lines) {
        const auto progress = MP3GainOutput::ProgressOf(line);
        if (!progress)
            continue;
        report.position = progress->percent;
        const QStringList writing {QStringLiteral("TXT_NormalizeWriting")};
        // Only an apply switches to the writing text, and only once; the song's title and counts
        // are dropped with it.
        if (progress->writing && m_mode == GainMode::Apply && report.textKeys != writing) {
            report.textKeys = writing;
            report.arguments.clear();
        }
    }
}

void TMP3Gain::Finished(bool success)
{
    // A run that ends unsuccessfully marks the whole Process as cancelled, which stops its loop.
    if (!success)
        m_cancelled = true;
}

} // namespace wc
