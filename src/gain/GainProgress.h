#pragma once

#include <QStringList>
#include <QVariantList>

#include <functional>

namespace wc {

// How a gain run reports to whoever shows it (the wait window, the command
// line's stderr) and learns of a cancel. Members may be left empty; all are
// called on the thread that runs the step (the user-interface thread).
struct GainProgress {
    // Message keys of the language tables and the arguments they take
    // together: two keys ("TXT_NormalizeInfo", "TXT_SongCount") are shown
    // as the first text, a line feed and carriage return, then the second,
    // formatted with the arguments in order.
    std::function<void(const QStringList &keys, const QVariantList &arguments)> OnText;
    std::function<void(int position, int maximum)> OnGauge;
    // Polled while a song is worked on, every 50 ms; true stops the tool at
    // once and leaves that song as it was.
    std::function<bool()> Cancelled;
};

} // namespace wc
