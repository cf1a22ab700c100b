#pragma once

#include "gui/base/FormFPDialogGlobal.h"

namespace wc {

// A button-column dialog with "Ok" (closes with OK) below the standard
// buttons, centred on the main window when shown.
class TFormDialogOkCancel : public TFormFPDialogGlobal {
    Q_OBJECT
public:
    explicit TFormDialogOkCancel(QWidget *parent = nullptr, const QString &objectName = QString());
    QPushButton *ButtonOk() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_ok;
};

} // namespace wc
