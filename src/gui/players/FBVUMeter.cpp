#include "gui/players/FBVUMeter.h"

#include <QPainter>

#include <algorithm>

namespace wc {

TFBVUMeter::TFBVUMeter(QWidget *parent)
    : TDrawBox(parent)
{
    resize(32, 152);
    // Lays the meter out now: the box's own start could not reach our layout.
    Picture();
}

QColor TFBVUMeter::Dim(const QColor &colour) { return QColor(colour.red() / 2, colour.green() / 2, colour.blue() / 2); }

QColor TFBVUMeter::Bright(int i) const
{
    switch (m_scale.Zone(i)) {
    case MeterZone::High: return m_colorHigh;
    case MeterZone::Med: return m_colorMed;
    case MeterZone::Low: break;
    }
    return m_colorLow;
}

QRect TFBVUMeter::SegmentRect(int column, int i) const
{
    // The segment is a line penWidth thick centred on its row, as a pen
    // would draw it, but filled so that every pixel is known in advance.
    const int y = height() - 3 * i - 2;
    const int top = y - m_penWidth / 2;
    return QRect(QPoint(m_columnLeft[column], top), QPoint(m_columnRight[column], top + m_penWidth - 1));
}

void TFBVUMeter::SizeChanged()
{
    m_scale.SetHeight(height());
    const int w = m_stereo ? width() / 2 : width();
    m_columnLeft[0] = 1;
    m_columnRight[0] = w - 2;
    m_columnLeft[1] = w + 1;
    m_columnRight[1] = width() - 2;
}

void TFBVUMeter::Redraw()
{
    QImage &picture = Picture();
    picture.fill(BackGroundColor());
    const int columns = m_stereo ? 2 : 1;
    {
        QPainter painter(&picture);
        for (int column = 0; column < columns; ++column) {
            for (int i = 0; i <= m_scale.Top(); ++i)
                painter.fillRect(SegmentRect(column, i), Dim(Bright(i)));
        }
    }
    m_lit[0] = m_lit[1] = 0;
    // A relayout keeps showing the level it had: the next levels may be a
    // while away (a paused song).
    QRect changed;
    for (int column = 0; column < columns; ++column)
        UpdateColumn(column, m_levels[column], changed);
}

void TFBVUMeter::Relayout()
{
    Picture(); // a size the hidden meter has not heard of yet comes first
    SizeChanged();
    Redraw();
    update();
}

void TFBVUMeter::UpdateColumn(int column, double amplitude, QRect &changed)
{
    const LitChange change = m_scale.Update(m_lit[column], amplitude);
    if (change.Empty())
        return;
    QPainter painter(&Picture());
    for (int i = change.First; i < change.End; ++i)
        painter.fillRect(SegmentRect(column, i), change.Lit ? Bright(i) : Dim(Bright(i)));
    changed |= SegmentRect(column, change.First) | SegmentRect(column, change.End - 1);
}

void TFBVUMeter::SetLevels(double left, double right)
{
    Picture();
    m_levels[0] = left;
    m_levels[1] = right;
    QRect changed;
    UpdateColumn(0, left, changed);
    if (m_stereo)
        UpdateColumn(1, right, changed);
    if (!changed.isEmpty())
        update(changed);
}

void TFBVUMeter::SetLevelMax(int dB)
{
    m_scale.SetLevelMax(dB);
    Relayout();
}

void TFBVUMeter::SetLevelMin(int dB)
{
    m_scale.SetLevelMin(dB);
    Relayout();
}

void TFBVUMeter::SetLevelHigh(int dB)
{
    m_scale.SetLevelHigh(dB);
    Relayout();
}

void TFBVUMeter::SetLevelMed(int dB)
{
    m_scale.SetLevelMed(dB);
    Relayout();
}

void TFBVUMeter::SetColorHigh(const QColor &colour)
{
    m_colorHigh = colour;
    Relayout();
}

void TFBVUMeter::SetColorMed(const QColor &colour)
{
    m_colorMed = colour;
    Relayout();
}

void TFBVUMeter::SetColorLow(const QColor &colour)
{
    m_colorLow = colour;
    Relayout();
}

void TFBVUMeter::SetStereo(bool stereo)
{
    m_stereo = stereo;
    Relayout();
}

void TFBVUMeter::SetPenWidth(int pixels)
{
    m_penWidth = std::max(pixels, 1);
    Relayout();
}

} // namespace wc
