#pragma once

#include "export/ExportProgress.h"

class QWidget;

namespace wc {

// The wait window over one long export step, and the ExportProgress the
// step reports through: its message keys become texts of the member's
// language, its gauge the window's gauge, and each poll for a cancel lets
// the window's events run, so the window stays alive between songs and its
// cancel button (asked, then confirmed) ends the step at the next song.
// The window goes when the object does. User-interface thread only.
class ExportWaitWindow {
public:
    // text: already in the member's language; gauge and cancel as the step
    // offers them.
    ExportWaitWindow(QWidget *owner, const QString &text, bool gauge, bool cancel);
    ~ExportWaitWindow();
    ExportWaitWindow(const ExportWaitWindow &) = delete;
    ExportWaitWindow &operator=(const ExportWaitWindow &) = delete;

    const ExportProgress &Progress() const { return m_progress; }
    // The member confirmed the cancel button.
    bool Cancelled() const;

private:
    bool m_shown = false;
    int m_maximum = -1;
    ExportProgress m_progress;
};

} // namespace wc
