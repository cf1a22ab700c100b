/*
 * Builds the output-device dialog from a list of device names and the currently chosen one. OK and
 * Cancel are wired to accept and reject, and SelectedDevice reads the combo box's current text
 * once exec has returned.
 */
#include "gui/players/FormMP3Player4_Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

TFormMP3Player4_Settings::TFormMP3Player4_Settings(
    const QStringList &deviceNames, const QString &chosen, QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormMP3Player4_Settings"))
    , m_devices(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Ausgabegerät einstellen"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Ausgabe über"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    m_devices->setObjectName(QStringLiteral("ComboBoxDeviceList"));
    m_devices->addItems(deviceNames);
    // indexOf gives -1 for a name not in the list, and the max turns that into 0, the first
    // device. With an empty list the combo stays empty and SelectedDevice returns an empty string.
    m_devices->setCurrentIndex(std::max<int>(0, int(deviceNames.indexOf(chosen))));
    m_devices->setMinimumWidth(300);
    layout->addWidget(m_devices);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FinishCreate();
}

QString TFormMP3Player4_Settings::SelectedDevice() const { return m_devices->currentText(); }

} // namespace wc
