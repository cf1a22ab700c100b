#pragma once

#include <QWidget>

class QPainter;

namespace wc {

// The bar below the medium: a scale of what one disc holds and, over it,
// how much of it the songs take. An audio disc's scale runs in minutes
// (a tick every 5, labelled every 10, 0 to 85) with 80 minutes the limit;
// a data disc's in megabytes up to the medium's free space. What lies
// beyond the limit is drawn in red: those songs go on a further disc.
// User-interface thread only.
class BurnSizeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int BarWidth = 473;
    static constexpr int BarHeight = 39;
    static constexpr double AudioLimitSeconds = 80 * 60;

    explicit BurnSizeBar(QWidget *parent = nullptr);

    // The audio scale; used in seconds.
    void SetAudioScale();
    // The data scale over a medium of freeBytes (0: no medium, nothing to
    // compare with); used in bytes.
    void SetDataScale(qint64 freeBytes);
    // What the songs take; shown at once.
    void SetUsed(double used);
    // Nothing drawn but the background (no medium, or a window without a
    // bar of its own).
    void Clear();

    bool AudioScale() const { return m_audio; }
    double Used() const { return m_used; }
    double Limit() const { return m_limit; }
    // The songs need more than one disc.
    bool OverCapacity() const { return m_limit > 0 && m_used > m_limit; }
    // Share of one disc the songs take (1 = full, above 1 over capacity).
    double Share() const { return m_limit > 0 ? m_used / m_limit : 0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawAudioScale(QPainter &painter) const;
    void DrawDataScale(QPainter &painter) const;
    int UsedX(double used) const;

    bool m_shown = false;
    bool m_audio = true;
    double m_used = 0;
    double m_limit = 0;
};

} // namespace wc
