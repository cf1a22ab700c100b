#pragma once

#include "gui/base/FormFPDialogMain.h"

class QCheckBox;
class QPushButton;

namespace wc {

// Shown after the first login of a run: what the wish list, "Will ich!" and
// "Meine Musik" do, with shortcuts to the service's charts and album pages
// and "nicht mehr zeigen".
class TFormDialogWelcome : public TFormFPDialogMain {
    Q_OBJECT
public:
    TFormDialogWelcome(const QString &passwordDigest, QWidget *parent = nullptr);
    QCheckBox *CheckBoxDontShow() const { return m_dontShow; }
    QPushButton *ButtonCharts() const { return m_charts; }
    QPushButton *ButtonAlbums() const { return m_albums; }

private:
    void OpenPage(const QString &page);

    QString m_digest;
    QCheckBox *m_dontShow;
    QPushButton *m_charts;
    QPushButton *m_albums;
};

} // namespace wc
