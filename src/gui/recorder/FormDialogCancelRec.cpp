/*
 * Builds the confirmation dialog shown before a recording in progress is given up: a bold
 * question, a warning that the part of the title played so far is lost too, a "nicht mehr zeigen"
 * check box and Ja/Nein buttons. Ja accepts the dialog and Nein rejects it. The check box writes
 * its setting inverted and at once, so a checked box stores false through SetRecCancel.
 * FinishCreate is called only after every child widget and connection exists.
 */
#include "gui/recorder/FormDialogCancelRec.h"

#include "config/ZephraSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

TFormDialogCancelRec::TFormDialogCancelRec(QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormDialogCancelRec"))
    , m_dontShow(new QCheckBox(this))
{
    setWindowTitle(Settings().AppName());
    // Makes a word-wrapped label parented to the dialog, so Qt deletes it with the dialog; the
    // object name lets later lookups by name find it.
    const auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setWordWrap(true);
        return l;
    };
    QLabel *question = label(QStringLiteral("LabelQuestion"), QStringLiteral("Aufnahme abbrechen?"));
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    QLabel *note = label(QStringLiteral("LabelNote"), QStringLiteral("Achtung :"));
    QLabel *text = label(QStringLiteral("LabelText"),
        QStringLiteral("In diesem Fall wird der bisher gespielte Teil des Titels ebenfalls nicht "
                       "gespeichert!"));
    m_dontShow->setObjectName(QStringLiteral("CheckBoxDontShow"));
    m_dontShow->setText(QStringLiteral("nicht mehr zeigen"));
    m_dontShow->setToolTip(QStringLiteral("Diesen Hinweis nicht mehr anzeigen"));
    auto *yes = new QPushButton(QStringLiteral("Ja"), this);
    yes->setObjectName(QStringLiteral("ButtonYes"));
    auto *no = new QPushButton(QStringLiteral("Nein"), this);
    no->setObjectName(QStringLiteral("ButtonNo"));
    // As the default button, Nein is the one Return presses, so a hasty key press keeps the
    // recording.
    no->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(note);
    layout->addWidget(text);
    layout->addWidget(m_dontShow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    // Fires only on a change, so the setting is untouched while the box stays in its initial
    // unchecked state; checking it stores false, unchecking stores true.
    connect(m_dontShow, &QCheckBox::toggled, this, [](bool checked) { Settings().SetRecCancel(!checked); });
    FinishCreate();
}

} // namespace wc
