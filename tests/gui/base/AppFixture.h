#pragma once

#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"
#include "gui/browser/BrowserView.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace wc::test {

// Window tests: a program folder of their own holding the installation data
// (language files, help INI, skin), the process-wide settings installed on
// it, plain browsers instead of the web engine, and message boxes answered by
// the test instead of shown.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString data = qEnvironmentVariable("WC_DATA_DIR");
        ASSERT_FALSE(data.isEmpty()) << "WC_DATA_DIR must name the built data folder";
        copyData(data);
        prepareProgramDir();
        SettingsEnvironment env;
        env.programDir = programDir();
        env.userMusicFolder = m_temp.file("home/Music");
        env.userConfigFolder = m_temp.file("home/.config");
        env.findProgram = [](const QString &) { return QString(); };
        adjustEnvironment(env);
        m_settings = std::make_unique<TZephraSettings>(env);
        InstallSettings(m_settings.get());
        SetBrowserFactory([](QWidget *parent) { return CreateTextBrowser(parent); });
        SetMessageBoxResponder([this](const MessageBoxRequest &request) {
            boxes << request.kind + QLatin1Char(':') + request.text;
            return answer;
        });
    }

    void TearDown() override
    {
        SetMessageBoxResponder({});
        SetBrowserFactory({});
        InstallSettings(nullptr);
        m_settings.reset();
    }

    // Runs before the settings load, to prepare INI files and the like.
    virtual void prepareProgramDir() { }
    // Last changes to the settings' view of the machine (programs found etc.).
    virtual void adjustEnvironment(SettingsEnvironment &) { }

    QString programDir() const { return m_temp.file("prog") + QLatin1Char('/'); }
    // Writes a file of the test, its folders made as needed.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
    }
    QString file(const QString &name) const { return m_temp.file(name); }
    TZephraSettings &settings() { return *m_settings; }

    QStringList boxes;             // "kind:text" of every box asked
    int answer = QMessageBox::Yes; // what the boxes answer

private:
    void copyData(const QString &from)
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            if (QFileInfo(source).isExecutable())
                continue;
            const QString target = programDir() + QDir(from).relativeFilePath(source);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(source, target);
        }
    }

    TempDir m_temp;
    std::unique_ptr<TZephraSettings> m_settings;
};

} // namespace wc::test
