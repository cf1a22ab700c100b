#pragma once

#include "gui/base/AppFixture.h"
#include "platform/IniFile.h"

namespace wc::test {

// Window tests of the settings dialogs: the desktop's configuration folder
// (XDG_CONFIG_HOME, where the autostart entry goes) is one of the test's
// own, and the settings file is read as a new program would read it.
class SettingsWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", file("xdg-config").toUtf8());
        AppTest::SetUp();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // A key of the settings file as it is on disk now.
    QString stored(const QString &section, const QString &key)
    {
        return IniFile(settings().IniFile()).readString(section, key, QStringLiteral("(none)"));
    }

private:
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
};

} // namespace wc::test
