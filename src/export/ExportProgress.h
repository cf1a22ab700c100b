#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace wc {

// How a long export step reports to whoever shows it (the wait window, the
// command line's stderr) and learns that the member cancelled. Every member
// may be left empty. The step calls them on its own thread (the
// user-interface thread for every step of this folder), between songs:
// a cancel takes effect before the next song, never inside one.
struct ExportProgress {
    // A message key of the language tables (MSG_CopyTitle, ...) and its
    // arguments, for the front end to put into the member's language.
    std::function<void(const QString &key, const QVariantList &arguments)> OnText;
    // position of maximum; maximum may change between phases.
    std::function<void(int position, int maximum)> OnGauge;
    // Polled once per song; true ends the step at the next song.
    std::function<bool()> Cancelled;

    void Text(const QString &key, const QVariantList &arguments = {}) const
    {
        if (OnText)
            OnText(key, arguments);
    }
    void Gauge(int position, int maximum) const
    {
        if (OnGauge)
            OnGauge(position, maximum);
    }
    bool IsCancelled() const { return Cancelled && Cancelled(); }
};

} // namespace wc
