/*
 * Adds an "Ok" button that accepts the dialog to the button column, and centres the dialog on its
 * main window each time it is shown.
 */
#include "gui/base/FormDialogOkCancel.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

TFormDialogOkCancel::TFormDialogOkCancel(QWidget *parent, const QString &objectName)
    : TFormFPDialogGlobal(parent, objectName.isEmpty() ? QStringLiteral("FormDialogOkCancel") : objectName)
    , m_ok(new QPushButton(QStringLiteral("Ok"), ButtonBack()->parentWidget()))
{
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    m_ok->setDefault(true);
    ButtonColumn()->addWidget(m_ok);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    ApplyLanguage(this);
}

void TFormDialogOkCancel::showEvent(QShowEvent *event)
{
    TFormFPDialogGlobal::showEvent(event);
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main) {
        const auto windows = QApplication::topLevelWidgets();
        // Without a parent, the main window is a visible top-level widget named FormStart; the
        // last one found wins.
        for (QWidget *w : windows) {
            if (w->objectName() == QLatin1String("FormStart") && w->isVisible())
                main = w;
        }
    }
    if (main)
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

} // namespace wc
