/*
 * Paints the disc capacity bar. The Set calls store the kind of scale, the limit and the amount
 * used, then ask for a repaint. paintEvent draws the ticks for the current scale and then a green
 * fill up to the limit, with red past it. UsedX maps a value to a pixel between Left and Right and
 * clamps it at the end of the scale.
 */
#include "gui/burning/BurnSizeBar.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace wc {

namespace {

constexpr int Left = 10;
constexpr int TickStep = 26; // 5 minutes on the audio scale
constexpr int Ticks = 18;
// Right is 10 + 26 * 17 = 452, so the scale spans 442 pixels.
constexpr int Right = Left + TickStep * (Ticks - 1);
constexpr int LabelY = 20;
constexpr int FillTop = 30;

void DrawTick(QPainter &painter, int x, int length, const QString &label)
{
    painter.drawLine(x, 0, x, length);
    if (label.isEmpty())
        return;
    const int width = painter.fontMetrics().horizontalAdvance(label);
    // The label is centred on its tick, and its baseline lies one ascent below LabelY, so the top
    // of the text sits at LabelY.
    painter.drawText(x - width / 2, LabelY + painter.fontMetrics().ascent(), label);
}

} // namespace

BurnSizeBar::BurnSizeBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imgSizeBar"));
    setFixedSize(BarWidth, BarHeight);
}

void BurnSizeBar::SetAudioScale()
{
    m_shown = true;
    m_audio = true;
    m_limit = AudioLimitSeconds;
    update();
}

void BurnSizeBar::SetDataScale(qint64 freeBytes)
{
    m_shown = true;
    m_audio = false;
    // Negative free space becomes 0. paintEvent reads 0 as having no limit: the scale stays empty
    // and nothing is filled.
    m_limit = double(std::max<qint64>(0, freeBytes));
    update();
}

void BurnSizeBar::SetUsed(double used)
{
    m_used = std::max(0.0, used);
    update();
}

void BurnSizeBar::Clear()
{
    m_shown = false;
    update();
}

// The audio scale reaches 5 minutes past the limit; the data scale ends at
// the limit.
int BurnSizeBar::UsedX(double used) const
{
    const double scaleEnd = m_audio ? m_limit * 85.0 / 80.0 : m_limit;
    if (scaleEnd <= 0)
        return Left;
    // For example, a limit of 4800 s gives scaleEnd 5100. Using 2550 s gives a share of 0.5 and x
    // = 10 + 221 = 231. Using 6000 s is clamped to x = 452.
    return Left + int(std::min(1.0, used / scaleEnd) * (Right - Left));
}

void BurnSizeBar::DrawAudioScale(QPainter &painter) const
{
    for (int i = 0; i < Ticks; ++i) {
        const bool even = i % 2 == 0;
        // Even ticks are long and labelled, odd ones short. i = 16 gives "80 min", and i = 17 is
        // the unlabelled 85-minute end.
        DrawTick(painter, Left + TickStep * i, even ? 20 : 8,
            even ? QString::number(i * 5) + QStringLiteral(" min") : QString());
    }
}

void BurnSizeBar::DrawDataScale(QPainter &painter) const
{
    if (m_limit <= 0)
        return;
    for (int quarter = 0; quarter <= 4; ++quarter) {
        // With 700 MiB free, the ticks read 0, 175, 350, 525 and 700 MB at x 10, 120, 231, 341 and
        // 452.
        const double megabytes = m_limit * quarter / 4 / 1048576.0;
        const int x = Left + (Right - Left) * quarter / 4;
        DrawTick(painter, x, 20, QLocale().toString(megabytes, 'f', 0) + QStringLiteral(" MB"));
    }
}

void BurnSizeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_shown)
        return;
    painter.setPen(Qt::black);
    if (m_audio)
        DrawAudioScale(painter);
    else
        DrawDataScale(painter);
    // Nothing is filled when no songs are counted or no limit is known.
    if (m_used <= 0 || m_limit <= 0)
        return;
    const int limitX = UsedX(m_limit);
    const int usedX = UsedX(m_used);
    // Green runs up to whichever is smaller, the used point or the limit. On the audio scale, 85
    // minutes used gives green up to the limit and red from there to the end of the scale.
    painter.fillRect(QRect(QPoint(Left, FillTop), QPoint(std::min(usedX, limitX), BarHeight - 2)), QColor(0, 128, 0));
    if (usedX > limitX)
        painter.fillRect(QRect(QPoint(limitX, FillTop), QPoint(usedX, BarHeight - 2)), Qt::red);
}

} // namespace wc
