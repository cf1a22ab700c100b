/*
 * Sign-in dialog: two browser panels load service pages at the top and in the middle, above fields
 * for user name and password, a note on where a remembered password is kept, a forgotten-password
 * link and an auto-record check box. Login is enabled only while the name is non-empty and the
 * password has at least MinPasswordLength characters. ExecuteLogin counts an attempt and accepts,
 * and Return or Enter in the password field does the same. The destructor always stores the
 * trimmed name, but stores the password only when LoginOk is set, and then an empty one unless
 * AutoLogin is on.
 */
#include "gui/service/FormDialogLogin.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/browser/BrowserView.h"
#include "service/ServiceSession.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

TFormDialogLogin::TFormDialogLogin(QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormDialogLogin"))
    , m_topPanel(CreateBrowser(this))
    , m_infoPanel(CreateBrowser(this))
    , m_userName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_login(new QPushButton(QStringLiteral("Starten"), this))
    , m_forgotten(new QLabel(this))
    , m_startRec(new QCheckBox(QStringLiteral("Gratis-Songs automatisch aufnehmen"), this))
{
    setWindowTitle(Settings().AppName());
    m_topPanel->setObjectName(QStringLiteral("BrowserTop"));
    m_topPanel->setFixedHeight(90);
    m_infoPanel->setObjectName(QStringLiteral("BrowserInfo"));
    m_infoPanel->setMinimumHeight(170);
    m_userName->setObjectName(QStringLiteral("EditUserName"));
    m_password->setObjectName(QStringLiteral("EditPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_login->setObjectName(QStringLiteral("ButtonLogin"));
    m_login->setToolTip(QStringLiteral("Wavecatchery.FM starten"));
    m_login->setDefault(true);
    m_forgotten->setObjectName(QStringLiteral("LabelForgotten"));
    m_forgotten->setText(QStringLiteral("<a href=\"#\">Passwort vergessen ?</a>"));
    m_forgotten->setTextFormat(Qt::RichText);
    m_startRec->setObjectName(QStringLiteral("CheckBoxStartRec"));
    auto *userLabel = new QLabel(QStringLiteral("Username"), this);
    userLabel->setObjectName(QStringLiteral("LabelUserName"));
    userLabel->setBuddy(m_userName);
    auto *passwordLabel = new QLabel(QStringLiteral("Passwort"), this);
    passwordLabel->setObjectName(QStringLiteral("LabelPassword"));
    passwordLabel->setBuddy(m_password);

    // Where a remembered password goes, so the member can decide.
    auto *kept = new QLabel(Settings().Text(Settings().PasswordsInKeyring() ? QStringLiteral("MSG_PasswordInKeyring")
                                                                            : QStringLiteral("MSG_PasswordInFile")),
        this);
    kept->setObjectName(QStringLiteral("LabelPasswordKept"));
    kept->setWordWrap(true);

    auto *fields = new QGridLayout;
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_userName, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->addWidget(kept, 2, 1);
    fields->addWidget(m_forgotten, 3, 1);
    fields->addWidget(m_startRec, 4, 0, 1, 2);
    fields->addWidget(m_login, 5, 1, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(m_topPanel);
    layout->addWidget(m_infoPanel, 1);
    auto *fieldBox = new QWidget(this);
    fieldBox->setLayout(fields);
    // The field margins give the field area an indent of 16 pixels while the outer layout has none
    // at the sides.
    fields->setContentsMargins(16, 8, 16, 0);
    layout->addWidget(fieldBox);
    resize(460, 520);

    m_startRec->setChecked(Settings().StartRecSongs());
    m_userName->setText(Settings().LoginName());
    // The password is prefilled only with AutoLogin on; otherwise the member types it each time.
    m_password->setText(Settings().AutoLogin() ? Settings().LoginPassword() : QString());
    const int language = Settings().Language();
    // Both panels get service addresses built with the current language.
    m_topPanel->Navigate(ServiceSession::ServiceAddress(Settings().SignInTopUrl(), {language}));
    m_infoPanel->Navigate(ServiceSession::ServiceAddress(Settings().SignInUrl(), {language}));

    connect(m_userName, &QLineEdit::textChanged, this, &TFormDialogLogin::UpdateLoginAction);
    connect(m_password, &QLineEdit::textChanged, this, &TFormDialogLogin::UpdateLoginAction);
    connect(m_login, &QPushButton::clicked, this, &TFormDialogLogin::ExecuteLogin);
    // Opens the login page with the typed name, the password digest and the password page key.
    connect(m_forgotten, &QLabel::linkActivated, this, [this] { OpenLoginPage(TZephraSettings::PagePassword()); });
    // The setting is written at once on each toggle, even if the dialog is then cancelled.
    connect(m_startRec, &QCheckBox::toggled, this, [](bool checked) { Settings().SetStartRecSongs(checked); });
    // Sets the button's initial state from the prefilled fields before any typing.
    UpdateLoginAction();
    FinishCreate();
    // If the button caption is empty after FinishCreate, "Starten" is restored. Focus then goes to
    // the first empty-looking field: the name if empty, otherwise the password.
    m_login->setText(m_login->text().isEmpty() ? QStringLiteral("Starten") : m_login->text());
    (m_userName->text().isEmpty() ? m_userName : m_password)->setFocus();
}

TFormDialogLogin::~TFormDialogLogin()
{
    // The name is saved on every close, accepted or not.
    Settings().SetLoginName(m_userName->text().trimmed());
    if (LoginOk)
        Settings().SetLoginPassword(Settings().AutoLogin() ? m_password->text().trimmed() : QString());
}

QString TFormDialogLogin::UserName() const { return m_userName->text().trimmed(); }

QString TFormDialogLogin::PasswordDigest() const { return ServiceSession::PasswordDigest(m_password->text()); }

void TFormDialogLogin::OpenLoginPage(const QString &page)
{
    // The address carries the trimmed name, the digest of the password as typed, the page and the
    // language.
    OpenUrlWithCredentials(ServiceSession::ServiceAddress(
        Settings().LoginUrl(), {UserName(), PasswordDigest(), page, Settings().Language()})
                               .toString());
}

void TFormDialogLogin::UpdateLoginAction()
{
    m_login->setEnabled(!m_userName->text().isEmpty() && m_password->text().size() >= MinPasswordLength);
}

void TFormDialogLogin::ExecuteLogin()
{
    // Rechecks the rule so that the Return path from eventFilter obeys the same conditions as the
    // button.
    UpdateLoginAction();
    if (!m_login->isEnabled())
        return;
    ++Attempts;
    accept();
}

bool TFormDialogLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter in the password field run ExecuteLogin and are consumed; any other event
    // goes on to the base filter.
    if (watched == m_password && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ExecuteLogin();
            return true;
        }
    }
    return TFormFPDialogMain::eventFilter(watched, event);
}

} // namespace wc
