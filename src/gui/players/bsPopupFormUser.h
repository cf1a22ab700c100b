#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

#include <functional>

class QSlider;

namespace wc {

// A small borderless pop-up of bars beside the effects player's lamps: a
// tool window with a raised border that does not take the focus when shown
// or clicked, so the player keeps its keys. The effects player makes four
// kinds from it (Tempo, EQ, Flanger, Echo/Reverb). User-interface thread only.
class TbsPopupFormUser : public QFrame {
    Q_OBJECT
public:
    struct Bar {
        Qt::Orientation orientation;
        int minimum;
        int maximum;
        int value;
        int tag = 0;
    };
    // labels go in a row below the bars (the tempo's scale); the pop-up is
    // freed with its owner.
    TbsPopupFormUser(QWidget *owner, const QString &objectName, const QList<Bar> &bars, const QSize &size,
        const QStringList &labels = {});

    QSlider *BarAt(int index) const { return m_bars.value(index); }
    int BarCount() const { return int(m_bars.size()); }
    // Any bar moved (index of the bar).
    std::function<void(int index)> OnChange;
    // Shows the pop-up at the screen position of the widget's left edge,
    // just below it.
    void ShowBelow(const QWidget *anchor);

private:
    QList<QSlider *> m_bars;
};

} // namespace wc
