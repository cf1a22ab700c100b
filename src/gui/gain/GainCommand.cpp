/*
 * Runs a gain command over the playlist view's songs: the chosen lines are the selection when more
 * than one line is picked, else every line. The mp3gain modes copy those songs into a separate
 * list, process it under a wait window, then copy the written comment codes back to the view's
 * entries whose path still matches. The ReplayGain modes hand the existing files to a worker on
 * its own thread; its news come back as queued calls into a local event loop that ends when the
 * worker finishes, while a timer turns the wait window's cancel into the worker's cancel flag.
 * Both end by selecting the changed lines and warning of songs that failed.
 */
#include "gui/gain/GainCommand.h"

#include "gain/MP3Gain.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "gui/gain/GainWaitWindow.h"
#include "gui/gain/ReplayGainWorker.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"
#include "platform/QueuedCalls.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace wc {

namespace {

// mp3gain's gain steps are 1.5 dB each.
constexpr double StepDecibels = 1.5;
// Every 50 ms the poll reads the wait window's state, so a cancel click reaches the worker's flag
// within that time.
constexpr int CancelPollMs = 50;

// The lines a command works on: the selection when the member picked
// several songs, else the whole list.
QList<int> ChosenLines(const TStringPlayList &view)
{
    const QList<int> selected = view.SelectedLines();
    // A single selected line still makes the command work on the whole list.
    if (selected.size() > 1)
        return selected;
    QList<int> all;
    for (int line = 0; line < view.Playlist()->Count(); ++line)
        all.append(line);
    return all;
}

// A null entry yields an empty path.
QString FullPath(const TPlayListType *entry) { return entry ? entry->Path + entry->FileName : QString(); }

// Moves the view's cursor to a line without touching the selection, so the
// member sees which song is being worked on.
void FollowLine(TStringPlayList &view, int line)
{
    const QModelIndex index = view.ViewIndex(line);
    if (!index.isValid())
        return;
    view.ListBox()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view.ListBox()->scrollTo(index);
}

// Selects the lines a run changed; the first of them, or the line current
// before, is the current line again.
void ShowChanged(TStringPlayList &view, const QList<int> &changed, int currentBefore)
{
    const int current = !changed.isEmpty() ? changed.first() : currentBefore;
    if (current >= 0 && current < view.Playlist()->Count())
        view.SetCurrentLine(current);
    view.SelectLines(changed);
    view.ListBox()->viewport()->update();
}

void WarnFailed(const QStringList &failed)
{
    if (!failed.isEmpty())
        MsgWarning(LanguageFormat("MSG_GainSongsFailed", failed.join(QLatin1Char('\n'))));
}

QString SignedDecibels(double decibels)
{
    // 3 gives "+3.0", -1.5 gives "-1.5", 0 gives "0.0".
    return (decibels > 0 ? QStringLiteral("+") : QString()) + QString::number(decibels, 'f', 1);
}

// The gain codes a run wrote go over from the run's copy of the list to the
// view's entries of the same songs.
QList<int> TakeOverCodes(
    TPlayList &viewList, TPlayList &runList, const QList<int> &lines, const QList<int> &changedRows)
{
    QList<int> changed;
    for (int row : changedRows) {
        const TPlayListType *source = runList.EntryAt(row);
        // The run's list was filled in the order of lines, so lines[row] is the view line of that
        // row; value gives -1 for a row outside.
        const int line = lines.value(row, -1);
        if (!source || FullPath(viewList.EntryAt(line)) != FullPath(source))
            continue; // the view's list changed meanwhile; its line names another song
        TPlayListType *target = viewList.SelectEntry(line);
        target->CommentBuffer = source->CommentBuffer;
        target->CommentLength = source->CommentLength;
        viewList.RefreshLine();
        changed.append(line);
    }
    return changed;
}

void RunMp3Gain(TStringPlayList &view, int mode, const QString &program)
{
    TMP3Gain gain(program);
    if (!gain.Available()) {
        MsgError(gain.LastError());
        return;
    }
    TPlayList &list = *view.Playlist();
    const int currentBefore = view.CurrentLine();
    const QList<int> lines = ChosenLines(view);
    TPlayList songs;
    // Duplicates are allowed so the copy keeps one entry per chosen line and the run's rows stay
    // aligned with lines.
    songs.AllowDuplicatePaths = songs.AllowDuplicateTitles = true;
    for (int line : lines)
        songs.AddEntryCopy(list.EntryAt(line));

    std::vector<GainResult> results;
    {
        GainWaitWindow wait(view.window(), LanguageText("TXT_NormalizeCaption"), LanguageText("TXT_NormalizeCaption"));
        wait.OnSong = [&](int song) { FollowLine(view, lines.value(song, -1)); };
        const GainMode gainMode = mode == TStringPlayList::GainReset ? GainMode::Undo
            : mode == TStringPlayList::GainAnalyse                   ? GainMode::Analyse
                                                                     : GainMode::Apply;
        // The call returns only when every song is done or the run was cancelled; the wait
        // window's progress receives its updates meanwhile.
        results = gain.Process(songs, gainMode, wait.Progress());
    }
    ShowChanged(view, TakeOverCodes(list, songs, lines, gain.ChangedRows()), currentBefore);

    QStringList failed;
    QStringList measured;
    for (const GainResult &result : results) {
        const TPlayListType *entry = songs.EntryAt(result.index);
        const QString title = entry ? entry->Title : result.file;
        // After a cancel the last result is the song that was cut off, so it is not reported as
        // failed.
        if (!result.ok && !(gain.WasCancelled() && &result == &results.back()))
            failed.append(title + QStringLiteral(": ") + result.error);
        else if (result.ok && mode == TStringPlayList::GainAnalyse)
            measured.append(LanguageFormat("TXT_GainAnalysed", title, QString::number(result.loudness, 'f', 1),
                SignedDecibels(result.change * StepDecibels)));
    }
    WarnFailed(failed);
    if (!measured.isEmpty())
        MsgInfo(measured.join(QLatin1Char('\n')));
}

void RunReplayGain(TStringPlayList &view, bool album)
{
    TPlayList &list = *view.Playlist();
    const int currentBefore = view.CurrentLine();
    QList<int> lines;
    QStringList files;
    for (int line : ChosenLines(view)) {
        const QString file = FullPath(list.EntryAt(line));
        // Lines whose file is missing are dropped together with the file, so lines and files stay
        // parallel and the worker's index finds its view line through lines.
        if (QFileInfo(file).isFile()) {
            lines.append(line);
            files.append(file);
        }
    }
    if (files.isEmpty())
        return;

    // Shared with the worker's thread: the poll timer sets it here and the worker reads it there.
    std::atomic<bool> cancel {false};
    QList<int> written;
    QStringList failed;
    bool wasCancelled = false;
    {
        GainWaitWindow wait(view.window(), LanguageText("TXT_NormalizeCaption"), LanguageText("TXT_NormalizeCaption"));
        wait.OnSong = [&](int song) { FollowLine(view, lines.value(song, -1)); };
        QThread thread;
        auto *worker = new ReplayGainWorker(cancel);
        worker->moveToThread(&thread);
        // The worker has no parent; it is deleted once its thread's event loop has stopped.
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        QEventLoop loop;
        // The worker's news run here through calls built on its thread and
        // handed over where the race checker sees it (a queued signal's
        // copies of the figures would cross Qt's queue unseen).
        QueuedCalls calls(&loop);
        const QueuedCalls::Poster post = calls.MakePoster();
        // The direct connection runs this lambda on the worker's thread, where it only posts a
        // call; the posted body touches wait, list and lines on this thread.
        QObject::connect(
            worker, &ReplayGainWorker::songStarted, worker,
            [&, post](int index, int count) {
                post([&, index, count] {
                    const TPlayListType *entry = list.EntryAt(lines.value(index, -1));
                    wait.Progress().OnText({QStringLiteral("TXT_ReplayGainInfo"), QStringLiteral("TXT_SongCount")},
                        {entry ? entry->Title : files.value(index), index + 1, count});
                    wait.Progress().OnGauge(index, count);
                });
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ReplayGainWorker::songDone, worker,
            [&, post](int index, const ReplayGainFigures &figures) {
                post([&, index, figures] {
                    const TPlayListType *entry = list.EntryAt(lines.value(index, -1));
                    if (figures.written)
                        written.append(lines.value(index));
                    else
                        failed.append((entry ? entry->Title : figures.file) + QStringLiteral(": ") + figures.error);
                });
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ReplayGainWorker::finished, worker,
            [&, post](bool cancelled) {
                post([&, cancelled] {
                    wasCancelled = cancelled;
                    loop.quit();
                });
            },
            Qt::DirectConnection);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (wait.Cancelled())
                cancel = true;
        });
        poll.start(CancelPollMs);
        // Started by the thread itself, so what the work needs was handed
        // over with the thread's start, not through an event queue.
        QObject::connect(&thread, &QThread::started, worker, [worker, files, album] { worker->Run(files, album); });
        thread.start();
        loop.exec();
        // Quit first, then wait, so the thread has ended before the worker, the loop and the
        // captured locals go out of scope.
        thread.quit();
        thread.wait();
    }
    if (wasCancelled)
        written.clear();
    ShowChanged(view, written, currentBefore);
    WarnFailed(failed);
}

} // namespace

void GainFromView(TStringPlayList &view, int mode, const QString &program)
{
    // An empty list does nothing: no wait window, no message.
    if (view.Playlist()->Count() == 0)
        return;
    if (mode == TStringPlayList::GainReplayTrack || mode == TStringPlayList::GainReplayAlbum)
        RunReplayGain(view, mode == TStringPlayList::GainReplayAlbum);
    else
        RunMp3Gain(view, mode, program);
}

} // namespace wc
