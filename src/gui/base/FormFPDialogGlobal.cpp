/*
 * Builds a dialog of a client panel on the left and a 100 px button column on the right, and ties
 * the column's buttons to help, video, cancel and the shared expert window. An expert window that
 * is open when such a dialog is created is closed, and its page is kept in RememberedExpert. When
 * the dialog closes, done either brings the window back with that page or closes it. SetVideoTopic
 * and SetExpertPage show or hide the matching buttons.
 */
#include "gui/base/FormFPDialogGlobal.h"

#include "gui/base/FormDialogExpertHtml.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace wc {

namespace {
QPushButton *columnButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    // Not auto default, so Return in the dialog does not press these buttons.
    button->setAutoDefault(false);
    return button;
}
} // namespace

TFormFPDialogGlobal::TFormFPDialogGlobal(QWidget *parent, const QString &objectName)
    : TFormFPDialogMain(parent, objectName.isEmpty() ? QStringLiteral("FormFPDialogGlobal") : objectName)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("PanelClient"));
    layout->addWidget(m_client, 1);

    auto *column = new QFrame(this);
    column->setObjectName(QStringLiteral("PanelButtonColumn"));
    column->setFixedWidth(100);
    layout->addWidget(column);
    m_buttons = new QVBoxLayout(column);
    m_buttons->setContentsMargins(8, 8, 8, 8);

    m_video = new QToolButton(column);
    m_video->setObjectName(QStringLiteral("ButtonVideo"));
    m_video->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_video->setToolTip(QStringLiteral("Film ansehen"));
    m_video->hide();
    m_buttons->addWidget(m_video, 0, Qt::AlignHCenter);
    // The stretch pushes Experte, Hilfe and Zurück to the bottom of the column.
    m_buttons->addStretch(1);
    m_expert = columnButton(
        column, QStringLiteral("ButtonExpert"), QStringLiteral("Experte"), QStringLiteral("Expertendialog aufrufen"));
    m_expert->hide();
    m_help
        = columnButton(column, QStringLiteral("ButtonHelp"), QStringLiteral("Hilfe"), QStringLiteral("Hilfe aufrufen"));
    m_back = columnButton(column, QStringLiteral("ButtonBack"), QStringLiteral("Zurück"), QStringLiteral("Abbrechen"));
    m_buttons->addWidget(m_expert);
    m_buttons->addWidget(m_help);
    m_buttons->addWidget(m_back);

    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(m_video, &QToolButton::clicked, this, [this] { ShowVideo(); });
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    // Experte toggles the one expert window shared by all dialogs.
    connect(m_expert, &QPushButton::clicked, this, [this] {
        if (ExpertWindow())
            CloseExpert();
        else
            ShowExpert(true);
    });

    // An open expert window gives way to the new dialog and comes back when
    // it closes.
    if (TFormDialogExpertHtml *expert = ExpertWindow()) {
        // Keeps this dialog's ExpertPage when it is set, else the address the open window shows.
        RememberedExpert = ExpertPage.isEmpty() ? expert->CurrentAddress() : ExpertPage;
        CloseExpert();
    }
    RestoreDesignSize = true;
    ApplyLanguage(this); // the column's captions; subclasses apply again in FinishCreate
}

void TFormFPDialogGlobal::SetVideoTopic(const QString &text)
{
    TFormFPDialogMain::SetVideoTopic(text);
    m_video->setVisible(!VideoTopic.isEmpty());
}

void TFormFPDialogGlobal::SetExpertPage(const QString &text)
{
    // A remembered window is reopened first, so the base setter finds it open and navigates it to
    // the new page.
    if (!text.isEmpty() && !RememberedExpert.isEmpty())
        ShowExpert(true);
    TFormFPDialogMain::SetExpertPage(text);
    // The button follows the text given, not the page looked up from it.
    m_expert->setVisible(!text.isEmpty());
}

void TFormFPDialogGlobal::done(int result)
{
    // With a remembered page, SetExpertPage reopens the expert window on it before the dialog
    // closes.
    if (!RememberedExpert.isEmpty())
        SetExpertPage(RememberedExpert);
    else
        CloseExpert();
    TFormFPDialogMain::done(result);
}

bool TFormFPDialogGlobal::eventFilter(QObject *watched, QEvent *event)
{
    // The base class filters events of the whole application, so F1 is caught in any widget of
    // this dialog's window and goes no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            ShowExpert(true);
            return true;
        }
    }
    return TFormFPDialogMain::eventFilter(watched, event);
}

} // namespace wc
