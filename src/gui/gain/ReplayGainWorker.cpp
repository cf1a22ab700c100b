#include "gui/gain/ReplayGainWorker.h"

namespace wc {

ReplayGainWorker::ReplayGainWorker(const std::atomic<bool> &cancel, QObject *parent)
    : QObject(parent)
    , m_cancel(cancel)
{
    qRegisterMetaType<wc::ReplayGainFigures>();
}

void ReplayGainWorker::Run(const QStringList &files, bool album)
{
    int next = 0;
    // Asked before each song, so it also tells which one starts.
    const auto cancelled = [&] {
        if (m_cancel.load())
            return true;
        emit songStarted(next++, int(files.size()));
        return false;
    };
    std::vector<ReplayGainFigures> figures = ReplayGain::Analyse(files, album, cancelled);
    // A cancel during the measuring keeps every song as it was; album
    // figures of a part of the album would be wrong anyway.
    if (m_cancel.load()) {
        emit finished(true);
        return;
    }
    for (size_t i = 0; i < figures.size(); ++i) {
        if (figures[i].ok)
            ReplayGain::Write(figures[i]);
        emit songDone(int(i), figures[i]);
    }
    emit finished(false);
}

} // namespace wc
