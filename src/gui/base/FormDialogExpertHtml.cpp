/*
 * A tool window that holds one browser view filling it, opens at a fixed place and size, and loads
 * local files or addresses. It pulls itself onto any screen edge it is dragged near.
 */
#include "gui/base/FormDialogExpertHtml.h"

#include "gui/browser/BrowserView.h"

#include <QFileInfo>
#include <QScreen>
#include <QVBoxLayout>

namespace wc {

namespace {
constexpr int kSnapDistance = 5;
}

TFormDialogExpertHtml::TFormDialogExpertHtml(QWidget *owner)
    : QWidget(owner,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_browser(CreateBrowser(this))
{
    setObjectName(QStringLiteral("FormDialogExpertHtml"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Expertenhilfe (kann geöffnet bleiben)"));
    // 235/255 gives about 92 % opacity.
    setWindowOpacity(235.0 / 255.0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(443, 552);
    move(8, 188);
}

void TFormDialogExpertHtml::Navigate(const QString &page)
{
    // An existing path becomes a file URL; anything else is read as an address the way a user
    // would type it.
    const QUrl url = QFileInfo::exists(page) ? QUrl::fromLocalFile(page) : QUrl::fromUserInput(page);
    m_browser->Navigate(url);
}

QString TFormDialogExpertHtml::CurrentAddress() const { return m_browser->CurrentUrl().toString(); }

void TFormDialogExpertHtml::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // Snap to the screen edges.
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    QPoint target = frame.topLeft();
    // Each edge is tested on its own, so a window near a corner snaps on both axes; example: a
    // frame left at 3 with the area's left at 0 moves to 0.
    if (qAbs(frame.left() - area.left()) <= kSnapDistance)
        target.setX(area.left());
    if (qAbs(frame.top() - area.top()) <= kSnapDistance)
        target.setY(area.top());
    if (qAbs(frame.right() - area.right()) <= kSnapDistance)
        target.setX(area.right() - frame.width() + 1);
    if (qAbs(frame.bottom() - area.bottom()) <= kSnapDistance)
        target.setY(area.bottom() - frame.height() + 1);
    // The move below raises another move event in which target equals the top left, so it stops
    // there.
    if (target != frame.topLeft())
        move(target);
}

} // namespace wc
