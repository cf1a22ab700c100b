/*
 * Shows a fixed-size notice with the program icon and one label, which closes itself through its
 * own timer.
 */
#include "gui/export/FormDialogDevice.h"

#include "gui/base/AppArt.h"

#include <QHBoxLayout>
#include <QLabel>

namespace wc {

TFormDialogDevice::TFormDialogDevice(QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormDialogDevice"))
    , m_label(new QLabel(QStringLiteral("Soundkarte wird gesucht"), this))
{
    setWindowTitle(QStringLiteral("Wavecatchery.FM"));
    // Nothing to choose: no caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image"));
    picture->setPixmap(AppIcon().pixmap(48, 48));
    m_label->setObjectName(QStringLiteral("LabelDevice"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(m_label, 1);
    setFixedSize(344, 83);

    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &TFormDialogDevice::TimerTimer);
    FinishCreate();
    // The timer starts only once the form is finished, so the first tick comes about one TickMs
    // later.
    m_timer.start();
}

void TFormDialogDevice::TimerTimer()
{
    // m_ticks counts the earlier ticks, so with ClosingTick 4 the dialog closes on the tick where
    // it reads 3, the fourth, about four seconds in. The timer stops first so that no tick arrives
    // after done.
    if (m_ticks++ == ClosingTick - 1) {
        m_timer.stop();
        done(QDialog::Accepted);
    }
}

} // namespace wc
