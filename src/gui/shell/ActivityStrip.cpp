/*
 * Draws each set of frames once and shows them in turn on an 80 ms timer. SetPictures rebuilds the
 * frame list and shows its first frame. Start shows the label and runs the timer; Stop only halts
 * it, so the current frame stays visible until the label is hidden. NoPictures gives an empty
 * list, which clears the pixmap and makes NextFrame do nothing.
 */
#include "gui/shell/ActivityStrip.h"

#include <QPainter>

#include <cmath>

namespace wc {

namespace {
constexpr int kWidth = 140;
constexpr int kHeight = 13;
constexpr int kFrames = 20;
const QColor kAccent(0xF0, 0x8A, 0x24);
const QColor kDim(0x3A, 0x4A, 0x5C);
} // namespace

TActivityStrip::TActivityStrip(QWidget *parent)
    : QLabel(parent)
{
    setFixedSize(kWidth, kHeight);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, &TActivityStrip::NextFrame);
}

QList<QPixmap> TActivityStrip::MakeFrames(Pictures pictures)
{
    QList<QPixmap> frames;
    if (pictures == NoPictures)
        return frames;
    for (int f = 0; f < kFrames; ++f) {
        QPixmap pixmap(kWidth, kHeight);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pictures == SearchPictures) {
            // A light running along a row of dots.
            for (int i = 0; i < 14; ++i) {
                // The lit dot follows the frame by integer division: frame 10 lights dot 10*14/20
                // = 7, dots 6 and 8 get the darker accent, and frame 19 reaches dot 13.
                const int distance = std::abs(i - (f * 14 / kFrames));
                painter.setBrush(distance == 0 ? kAccent : distance == 1 ? kAccent.darker(150) : kDim);
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPointF(5 + i * 10, kHeight / 2.0), 3.5, 3.5);
            }
        } else {
            // Level bars of a playing station.
            for (int i = 0; i < 28; ++i) {
                const double level = 0.5 + 0.5 * std::sin(i * 0.9 + f * 0.7) * std::cos(i * 0.35 - f * 0.3);
                // The level stays within 0..1, so a bar is 2 to 13 pixels high, which is the full
                // strip height. 28 bars placed 5 pixels apart fill the 140 pixel width.
                const int h = 2 + int(level * (kHeight - 2));
                painter.fillRect(QRect(i * 5, kHeight - h, 3, h), i % 7 == 0 ? kAccent.lighter(120) : kAccent);
            }
        }
        frames << pixmap;
    }
    return frames;
}

void TActivityStrip::SetPictures(Pictures pictures)
{
    m_pictures = pictures;
    m_frames = MakeFrames(pictures);
    m_frame = 0;
    setPixmap(m_frames.isEmpty() ? QPixmap() : m_frames.first());
}

void TActivityStrip::Start()
{
    show();
    m_timer.start();
}

void TActivityStrip::Stop() { m_timer.stop(); }

void TActivityStrip::NextFrame()
{
    if (m_frames.isEmpty())
        return;
    // After the twentieth frame the index wraps back to 0.
    m_frame = (m_frame + 1) % int(m_frames.size());
    setPixmap(m_frames.at(m_frame));
}

} // namespace wc
