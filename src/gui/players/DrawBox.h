#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace wc {

// A control that draws into a picture of its own size and copies it to the
// screen when painted, so a descendant redraws only what changed (Redraw
// for everything, after a size change too). The base draws its background
// and the two diagonals. User-interface thread only.
class TDrawBox : public QWidget {
    Q_OBJECT
public:
    explicit TDrawBox(QWidget *parent = nullptr);

    QColor BackGroundColor() const { return m_background; }
    void SetBackGroundColor(const QColor &colour);
    // The picture the control shows, of its present size (a hidden control
    // hears of a new size only when shown).
    QImage &Picture();

    QSize sizeHint() const override { return {50, 50}; }

protected:
    // Told after the picture took the new size, before Redraw.
    virtual void SizeChanged() { }
    virtual void Redraw();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void TakeSize();

    QColor m_background {0xC0, 0xC0, 0xC0}; // light grey
    QImage m_picture;
};

} // namespace wc
