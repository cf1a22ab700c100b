/*
 * Keeps an RGB32 picture the size of the widget, at least 1 by 1, which is refilled and redrawn on
 * every size change, and copies only the exposed rectangle of it to the screen when painted.
 * Picture and paintEvent compare sizes themselves, so a picture that missed a resize is rebuilt
 * before it is used.
 */
#include "gui/players/DrawBox.h"

#include <QPainter>
#include <QResizeEvent>

namespace wc {

TDrawBox::TDrawBox(QWidget *parent)
    : QWidget(parent)
{
    // The picture covers the whole control: nothing to erase below it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(50, 50);
    TakeSize();
}

void TDrawBox::SetBackGroundColor(const QColor &colour)
{
    m_background = colour;
    Redraw();
    update();
}

void TDrawBox::Redraw()
{
    m_picture.fill(m_background);
    QPainter painter(&m_picture);
    painter.drawLine(0, 0, m_picture.width() - 1, m_picture.height() - 1);
    painter.drawLine(0, m_picture.height() - 1, m_picture.width() - 1, 0);
}

QImage &TDrawBox::Picture()
{
    // A hidden control can change size without the picture following, so the size is checked here
    // rather than trusted.
    if (m_picture.size() != size().expandedTo(QSize(1, 1)))
        TakeSize();
    return m_picture;
}

void TDrawBox::TakeSize()
{
    // expandedTo gives a zero-sized widget a 1 by 1 picture instead of an empty one.
    m_picture = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    SizeChanged();
    Redraw();
    update();
}

void TDrawBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    TakeSize();
}

void TDrawBox::paintEvent(QPaintEvent *event)
{
    if (m_picture.size() != size().expandedTo(QSize(1, 1)))
        TakeSize();
    QPainter painter(this);
    painter.drawImage(event->rect(), m_picture, event->rect());
}

} // namespace wc
