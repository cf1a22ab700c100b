#pragma once

#include "gui/base/FormFPDialogMain.h"

class QCheckBox;

namespace wc {

// Asks whether a recording in progress may be given up. "Ja" closes with
// OK, "Nein" with Cancel; the check box "nicht mehr zeigen" at once stores
// that the question is not to be asked again.
class TFormDialogCancelRec : public TFormFPDialogMain {
    Q_OBJECT
public:
    explicit TFormDialogCancelRec(QWidget *parent = nullptr);
    QCheckBox *CheckBoxDontShow() const { return m_dontShow; }

private:
    QCheckBox *m_dontShow;
};

} // namespace wc
