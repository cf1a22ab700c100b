#pragma once

#include "gui/players/DrawBox.h"
#include "playback/LevelMeterScale.h"

#include <QColor>
#include <QRect>

namespace wc {

// A segment level meter: one column (mono) or two (stereo) of horizontal
// segments from levelMin at the bottom to levelMax at the top, lit up to the
// level fed by SetLevels, the lit ones in their zone's colour and the others
// in that colour at half brightness. A level change draws only the segments
// that switched and repaints only their area, so the meter can follow the
// music at the screen's frame rate for next to no CPU.
//
// Levels are whole dB; a property change lays the meter out anew and redraws
// it with the last levels. User-interface thread only: the audio engine's
// levels reach it by queued calls.
class TFBVUMeter : public TDrawBox {
    Q_OBJECT
    Q_PROPERTY(int levelMax READ LevelMax WRITE SetLevelMax)
    Q_PROPERTY(int levelMin READ LevelMin WRITE SetLevelMin)
    Q_PROPERTY(int levelHigh READ LevelHigh WRITE SetLevelHigh)
    Q_PROPERTY(int levelMed READ LevelMed WRITE SetLevelMed)
    Q_PROPERTY(QColor colorHigh READ ColorHigh WRITE SetColorHigh)
    Q_PROPERTY(QColor colorMed READ ColorMed WRITE SetColorMed)
    Q_PROPERTY(QColor colorLow READ ColorLow WRITE SetColorLow)
    Q_PROPERTY(bool stereo READ Stereo WRITE SetStereo)
    Q_PROPERTY(int penWidth READ PenWidth WRITE SetPenWidth)
public:
    explicit TFBVUMeter(QWidget *parent = nullptr);

    // Two amplitudes from 0 to 1 (1 = full scale); right is shown with
    // stereo only. Draws the switched segments and schedules a repaint of
    // their area.
    void SetLevels(double left, double right);

    int LevelMax() const { return m_scale.LevelMax(); }
    int LevelMin() const { return m_scale.LevelMin(); }
    int LevelHigh() const { return m_scale.LevelHigh(); }
    int LevelMed() const { return m_scale.LevelMed(); }
    QColor ColorHigh() const { return m_colorHigh; }
    QColor ColorMed() const { return m_colorMed; }
    QColor ColorLow() const { return m_colorLow; }
    bool Stereo() const { return m_stereo; }
    int PenWidth() const { return m_penWidth; }
    // See LevelMeterScale for how levels outside the scale count.
    void SetLevelMax(int dB);
    void SetLevelMin(int dB);
    void SetLevelHigh(int dB);
    void SetLevelMed(int dB);
    void SetColorHigh(const QColor &colour);
    void SetColorMed(const QColor &colour);
    void SetColorLow(const QColor &colour);
    void SetStereo(bool stereo);
    // Pixels; at least 1.
    void SetPenWidth(int pixels);

    // The lit segments of a column (0 left, 1 right), as drawn.
    int LitCount(int column) const { return m_lit[column]; }
    const LevelMeterScale &Scale() const { return m_scale; }
    // Where segment i of a column is drawn in the picture.
    QRect SegmentRect(int column, int i) const;

    // Each of the red, green and blue bytes halved: an unlit segment.
    static QColor Dim(const QColor &colour);

    QSize sizeHint() const override { return {32, 152}; }

protected:
    void SizeChanged() override;
    void Redraw() override;

private:
    void Relayout();
    void UpdateColumn(int column, double amplitude, QRect &changed);
    QColor Bright(int i) const;

    LevelMeterScale m_scale;
    QColor m_colorHigh {255, 0, 0};
    QColor m_colorMed {255, 255, 0};
    QColor m_colorLow {0, 255, 0};
    bool m_stereo = true;
    int m_penWidth = 2;
    int m_columnLeft[2] = {1, 1};
    int m_columnRight[2] = {0, 0}; // inclusive; left > right: an empty column
    double m_levels[2] = {0, 0};
    int m_lit[2] = {0, 0};
};

} // namespace wc
