#pragma once

#include "gain/ReplayGain.h"

#include <QObject>
#include <QStringList>

#include <atomic>

namespace wc {

// Measures songs' ReplayGain figures and writes them into their tags away
// from the user-interface thread: Run blocks on the thread it is called on
// (the worker thread; the object is moved there), and everything it reports
// reaches the objects connected to it by queued signals. A cancel is seen
// before each song: after it nothing more is measured and nothing is
// written, so every song is either as it was or holds all its new figures.
class ReplayGainWorker : public QObject {
    Q_OBJECT
public:
    // cancel: set from any thread, read before each song; must outlive Run.
    explicit ReplayGainWorker(const std::atomic<bool> &cancel, QObject *parent = nullptr);

public slots:
    // With album, the album figures cover every song measured.
    void Run(const QStringList &files, bool album);

signals:
    // The song (index into files) about to be measured.
    void songStarted(int index, int count);
    // Figures of a song once written, or why not (figures.ok, written,
    // error); not for songs left out by a cancel.
    void songDone(int index, const wc::ReplayGainFigures &figures);
    void finished(bool cancelled);

private:
    const std::atomic<bool> &m_cancel;
};

} // namespace wc

Q_DECLARE_METATYPE(wc::ReplayGainFigures)
