#pragma once

#include "gui/base/FormFPDialogMain.h"

#include <QStringList>

class QComboBox;

namespace wc {

// The effects player's output-device dialog: a list of the devices to
// choose from, the chosen one (or the first) selected, OK and Cancel.
// User-interface thread only; Run blocks in the dialog's own event loop.
class TFormMP3Player4_Settings : public TFormFPDialogMain {
    Q_OBJECT
public:
    TFormMP3Player4_Settings(const QStringList &deviceNames, const QString &chosen, QWidget *parent = nullptr);

    QComboBox *ComboBoxDeviceList() const { return m_devices; }
    QString SelectedDevice() const;

private:
    QComboBox *m_devices;
};

} // namespace wc
