// The login dialog, the service page dialog and the welcome dialog on
// their own.

#include "config/ZephraSettings.h"
#include "gui/base/AppFixture.h"
#include "gui/service/FormBrowserDialogError.h"
#include "gui/service/FormDialogLogin.h"
#include "gui/service/FormDialogWelcome.h"
#include "service/ServiceSession.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <QLabel>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// A plain application fixture; each test builds its dialog on its own.
class ServiceDialogs : public test::AppTest { };

// Sends a Return key press straight to the widget, bypassing the event loop, so its effect is
// visible right after the call.
void pressEnter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

} // namespace

TEST_F(ServiceDialogs, LoginActionNeedsANameAndFiveCharacters)
{
    TFormDialogLogin dialog;
    dialog.EditUserName()->setText("demo");
    // With four characters the login button stays disabled, and Enter then makes no attempt.
    dialog.EditPassword()->setText("1234");
    EXPECT_FALSE(dialog.ButtonLogin()->isEnabled());
    pressEnter(dialog.EditPassword());
    EXPECT_EQ(dialog.Attempts, 0);

    dialog.EditPassword()->setText("12345");
    EXPECT_TRUE(dialog.ButtonLogin()->isEnabled());
    dialog.EditUserName()->clear();
    EXPECT_FALSE(dialog.ButtonLogin()->isEnabled());
    // The surrounding spaces are trimmed, so the user name read back is "demo".
    dialog.EditUserName()->setText(" demo ");

    pressEnter(dialog.EditPassword()); // Enter in the password field logs in
    EXPECT_EQ(dialog.Attempts, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.UserName(), "demo");
    // Only the password's digest is kept, computed the same way as the session computes it.
    EXPECT_EQ(dialog.PasswordDigest(), ServiceSession::PasswordDigest("12345"));
    EXPECT_EQ(dialog.MaxTries, 3);
}

TEST_F(ServiceDialogs, WhatTheLoginDialogStores)
{
    const struct {
        bool autoLogin;
        bool loginOk;
        QString storedPassword;
    } cases[] = {
        {true, true, "secret1"}, {false, true, ""}, // a successful login without AutoLogin forgets the password
        {true, false, "previous"},                  // a failed or cancelled login keeps what was stored
    };
    // Each case resets the stored name and password before its dialog is made.
    for (const auto &c : cases) {
        settings().SetAutoLogin(c.autoLogin);
        settings().SetLoginPassword("previous");
        settings().SetLoginName("old");
        {
            TFormDialogLogin dialog;
            // The stored password is filled in only when AutoLogin is on.
            EXPECT_EQ(dialog.EditPassword()->text(), c.autoLogin ? "previous" : "");
            dialog.EditUserName()->setText("  new name ");
            dialog.EditPassword()->setText(" secret1 ");
            // The dialog stores its values when it is destroyed at the end of this block. The
            // trimmed name is stored in every case; the trimmed password is stored only after a
            // successful login with AutoLogin.
            dialog.LoginOk = c.loginOk;
        }
        EXPECT_EQ(settings().LoginName(), "new name");
        EXPECT_EQ(settings().LoginPassword(), c.storedPassword) << c.autoLogin << c.loginOk;
    }
}

TEST_F(ServiceDialogs, LoginDialogCheckBoxAndPanels)
{
    settings().SetStartRecSongs(true);
    TFormDialogLogin dialog;
    EXPECT_TRUE(dialog.CheckBoxStartRec()->isChecked());
    // The check box writes its setting at once.
    dialog.CheckBoxStartRec()->setChecked(false);
    EXPECT_FALSE(settings().StartRecSongs());
    EXPECT_TRUE(dialog.TopPanel()->CurrentUrl().toString().contains("signinTop.cfm?l="));
    EXPECT_TRUE(dialog.InfoPanel()->CurrentUrl().toString().contains("signin.cfm?l="));
    // With no keyring in the tests, the label must say that the password is kept in the settings
    // file.
    const auto *kept = dialog.findChild<QLabel *>("LabelPasswordKept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), settings().Text("MSG_PasswordInFile")) << "no keyring in the tests";
    EXPECT_FALSE(kept->text().isEmpty());
}

TEST_F(ServiceDialogs, ServicePageClosesOnItsTriggers)
{
    const struct {
        QString trigger;
        QString address;
        bool closes;
    } cases[] = {
        {"#", "file:///x/WC_NoConnect_0.html#close", true},
        {"#", "file:///x/WC_NoConnect_0.html", false},
        {"close.htm", "http://host/CLOSE.HTM?x", true}, // compared in capitals
        {"", "http://host/anything", false},
    };
    // Each case gets a fresh dialog; trigger slot 2 is set, and slot 6 is given text but stays
    // empty.
    for (const auto &c : cases) {
        TFormBrowserDialogError dialog;
        dialog.SetTrigger(2, c.trigger);
        dialog.SetTrigger(6, "ignored");
        EXPECT_EQ(dialog.Trigger(2), c.trigger.toUpper());
        EXPECT_TRUE(dialog.Trigger(6).isEmpty());
        // An address that matches the upper-cased trigger is refused, fires slot 2 and closes the
        // dialog. "#" matches only an address with a fragment, and an empty trigger never fires.
        const bool allowed = dialog.AllowNavigation(QUrl(c.address));
        EXPECT_EQ(!allowed, c.closes) << c.address.toStdString();
        EXPECT_EQ(dialog.FiredTrigger(), c.closes ? 2 : 0);
        // Pending events run before the result is read, so a close delivered through the event
        // loop has already taken effect.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(ServiceDialogs, WelcomeCheckBoxTurnsTheDialogOff)
{
    settings().SetWelcome(true);
    TFormDialogWelcome dialog("digest");
    // The welcome check box is inverted and stored at once.
    dialog.CheckBoxDontShow()->setChecked(true);
    EXPECT_FALSE(settings().Welcome());
    dialog.CheckBoxDontShow()->setChecked(false);
    EXPECT_TRUE(settings().Welcome());
}
