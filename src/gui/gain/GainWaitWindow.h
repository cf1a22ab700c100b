#pragma once

#include "gain/GainProgress.h"

#include <QString>

#include <functional>

class QWidget;

namespace wc {

// The wait window over one gain run, and the GainProgress the run reports
// through: its message keys become texts of the member's language (two keys
// joined by a line feed and carriage return, then formatted with the
// arguments), its gauge the window's gauge, and its cancel question the
// window's cancel button (asked, then confirmed). The window disables its
// owner while it shows, and goes when the object does. User-interface
// thread only.
class GainWaitWindow {
public:
    // caption and text: already in the member's language.
    GainWaitWindow(QWidget *owner, const QString &caption, const QString &text);
    ~GainWaitWindow();
    GainWaitWindow(const GainWaitWindow &) = delete;
    GainWaitWindow &operator=(const GainWaitWindow &) = delete;

    const GainProgress &Progress() const { return m_progress; }
    // The member confirmed the cancel button.
    bool Cancelled() const;
    // Told the number (from 0) of each song a text names, before the text
    // shows; the view's cursor follows it.
    std::function<void(int song)> OnSong;

    // The text of message keys and their arguments, as the window shows it.
    static QString TextOf(const QStringList &keys, const QVariantList &arguments);

private:
    bool m_shown = false;
    int m_maximum = -1;
    GainProgress m_progress;
};

} // namespace wc
