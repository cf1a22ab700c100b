#pragma once

#include "gui/base/FormFPDialogMain.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace wc {

// A dialog with the standard button column on its right: video (hidden until a
// video topic is set), "Experte" (hidden until an expert page is set), "Hilfe"
// and "Zurück" (closes with Cancel). F1 anywhere opens the expert help.
// Subclasses put their content into ClientPanel().
class TFormFPDialogGlobal : public TFormFPDialogMain {
    Q_OBJECT
public:
    explicit TFormFPDialogGlobal(QWidget *parent = nullptr, const QString &objectName = QString());

    // The expert page open when this dialog was created; shown again when it
    // closes.
    QString RememberedExpert;

    QWidget *ClientPanel() const { return m_client; }
    QVBoxLayout *ButtonColumn() const { return m_buttons; }
    QPushButton *ButtonExpert() const { return m_expert; }
    QPushButton *ButtonHelp() const { return m_help; }
    QPushButton *ButtonBack() const { return m_back; }
    QToolButton *ButtonVideo() const { return m_video; }

    void SetVideoTopic(const QString &text) override;
    void SetExpertPage(const QString &text) override;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_client;
    QVBoxLayout *m_buttons;
    QPushButton *m_expert;
    QPushButton *m_help;
    QPushButton *m_back;
    QToolButton *m_video;
};

} // namespace wc
