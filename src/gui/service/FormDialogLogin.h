#pragma once

#include "gui/base/FormFPDialogMain.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wc {

class TBrowserView;

// The login dialog: the service's sign-in panels (top and information), the
// member's name and password, "Starten" (enabled for a name and a password
// of more than four characters; each use counts an attempt and closes the
// dialog with OK), "Passwort vergessen ?" and "Gratis-Songs automatisch
// aufnehmen". On destruction the name is stored, and the password when the
// login succeeded and the member lets the program remember it (AutoLogin).
class TFormDialogLogin : public TFormFPDialogMain {
    Q_OBJECT
public:
    static constexpr int MinPasswordLength = 5;

    explicit TFormDialogLogin(QWidget *parent = nullptr);
    ~TFormDialogLogin() override;

    int MaxTries = 3;
    int Attempts = 0;
    bool LoginOk = false;

    QString UserName() const;
    QString PasswordDigest() const;
    void OpenLoginPage(const QString &page);
    // Runs the login action when it is enabled.
    void ExecuteLogin();

    QLineEdit *EditUserName() const { return m_userName; }
    QLineEdit *EditPassword() const { return m_password; }
    QPushButton *ButtonLogin() const { return m_login; }
    QCheckBox *CheckBoxStartRec() const { return m_startRec; }
    TBrowserView *TopPanel() const { return m_topPanel; }
    TBrowserView *InfoPanel() const { return m_infoPanel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateLoginAction();

    TBrowserView *m_topPanel;
    TBrowserView *m_infoPanel;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QPushButton *m_login;
    QLabel *m_forgotten;
    QCheckBox *m_startRec;
};

} // namespace wc
