/*
 * Binds the shared message window to one ExportProgress. The constructor shows the window and
 * installs three callbacks that forward texts and gauge moves to it and answer cancel polls; the
 * destructor hides it. Every callback checks m_shown, so a refused window leaves the progress
 * calls working but invisible.
 */
#include "gui/export/ExportWaitWindow.h"

#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"

#include <QCoreApplication>

namespace wc {

namespace {

QString TextOf(const QString &key, const QVariantList &arguments)
{
    // Without settings, the bare message key is shown and the arguments are dropped.
    return HasSettings() ? Settings().FormatText(key, arguments) : key;
}

} // namespace

ExportWaitWindow::ExportWaitWindow(QWidget *owner, const QString &text, bool gauge, bool cancel)
{
    TMessageWnd &wait = MessageWnd();
    wait.ShowGauge = gauge;
    wait.ShowCancel = cancel;
    // A sixth nested window is refused; the step then runs without one and
    // still lets the events run between songs.
    m_shown = wait.Show(owner, text);
    m_progress.OnText = [this](const QString &key, const QVariantList &arguments) {
        if (m_shown)
            MessageWnd().SetText(TextOf(key, arguments));
    };
    m_progress.OnGauge = [this](int position, int maximum) {
        if (!m_shown)
            return;
        // SetMax is called only when the maximum changes. m_maximum starts at -1, so the first
        // gauge report always sets it.
        if (maximum != m_maximum) {
            m_maximum = maximum;
            MessageWnd().SetMax(maximum);
        }
        MessageWnd().SetPosition(position);
    };
    m_progress.Cancelled = [this] {
        // Running events here is what lets the cancel button be clicked while the step works.
        QCoreApplication::processEvents();
        return Cancelled();
    };
}

ExportWaitWindow::~ExportWaitWindow()
{
    if (m_shown)
        MessageWnd().Hide();
}

bool ExportWaitWindow::Cancelled() const { return m_shown && MessageWnd().Cancelled(); }

} // namespace wc
