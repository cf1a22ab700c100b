/*
 * Paints the program's pictures with QPainter at run time. These are a dark blue disc with an
 * orange wave as the window icon in several sizes, and a small green dot.
 */
#include "gui/base/AppArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace wc {

namespace {
QPixmap iconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased rim stays inside the pixmap.
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    QRadialGradient fill(box.center(), size / 2.0);
    fill.setColorAt(0, QColor(0x2B, 0x4C, 0x6F));
    fill.setColorAt(1, QColor(0x14, 0x24, 0x38));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawEllipse(box);
    // A wave caught in the circle.
    QPainterPath wave;
    const double mid = size / 2.0;
    wave.moveTo(size * 0.18, mid);
    wave.cubicTo(size * 0.32, mid - size * 0.30, size * 0.42, mid - size * 0.30, size * 0.50, mid);
    wave.cubicTo(size * 0.58, mid + size * 0.30, size * 0.68, mid + size * 0.30, size * 0.82, mid);
    // The line grows with the icon but never drops below 1.5 px: 16 px gives 1.5, and 256 px gives
    // about 21.
    p.setPen(QPen(QColor(0xF0, 0x8A, 0x24), qMax(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return pixmap;
}
} // namespace

QIcon AppIcon()
{
    QIcon icon;
    // One pixmap is drawn per size, so QIcon can pick a drawn one near the size asked rather than
    // scale a single one.
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

QPixmap OnlinePixmap()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3C, 0xB3, 0x4A));
    p.setPen(QPen(QColor(0x1E, 0x6B, 0x27), 1));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}

} // namespace wc
