/*
 * Builds a pop-up of sliders from Bar specs. Each slider gets its range, start value and a "tag"
 * property, and its moves call OnChange with its index. An optional row of labels sits below.
 */
#include "gui/players/bsPopupFormUser.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSlider>

namespace wc {

TbsPopupFormUser::TbsPopupFormUser(
    QWidget *owner, const QString &objectName, const QList<Bar> &bars, const QSize &size, const QStringList &labels)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    resize(size);
    // The first bar decides the layout: vertical bars go side by side, and anything else,
    // including no bars, is stacked.
    const bool vertical = !bars.isEmpty() && bars.first().orientation == Qt::Vertical;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(1);
    auto *row = new QBoxLayout(vertical ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    outer->addLayout(row);
    for (const Bar &spec : bars) {
        auto *bar = new QSlider(spec.orientation, this);
        bar->setRange(spec.minimum, spec.maximum);
        bar->setValue(spec.value);
        bar->setProperty("tag", spec.tag);
        bar->setFocusPolicy(Qt::NoFocus);
        // Taken before the append, so it equals the slider's position in m_bars and BarAt(index)
        // returns this slider.
        const int index = int(m_bars.size());
        connect(bar, &QSlider::valueChanged, this, [this, index] {
            // OnChange is checked at each move, because it is assigned after construction.
            if (OnChange)
                OnChange(index);
        });
        row->addWidget(bar);
        m_bars << bar;
    }
    if (!labels.isEmpty()) {
        auto *scale = new QHBoxLayout;
        for (int i = 0; i < labels.size(); ++i) {
            auto *label = new QLabel(labels.at(i), this);
            // First label on the left, last on the right, the rest centred. The tempo's three
            // labels sit at -30 %, 0 and +30 %.
            label->setAlignment(i == 0 ? Qt::AlignLeft : i == labels.size() - 1 ? Qt::AlignRight : Qt::AlignCenter);
            scale->addWidget(label);
        }
        outer->addLayout(scale);
    }
}

void TbsPopupFormUser::ShowBelow(const QWidget *anchor)
{
    // mapToGlobal(0, height) is the anchor's bottom-left corner. With a null anchor the pop-up
    // shows wherever it already is.
    if (anchor)
        move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
}

} // namespace wc
