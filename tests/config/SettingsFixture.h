#pragma once

#include "config/ZephraSettings.h"
#include "support/TempDir.h"

#include <QStandardPaths>

#include <memory>

namespace wc::test {

// A program folder of its own with fake user folders, so a test can run the
// whole settings load against files it prepares.
class SettingsFixture {
public:
    SettingsFixture()
    {
        QDir().mkpath(programDir());
        QDir().mkpath(m_temp.file("home/Music"));
    }
    QString programDir() const { return m_temp.file("prog") + QLatin1Char('/'); }
    QString home(const QString &name = QString()) const { return m_temp.file("home/" + name); }
    QString writeProgramFile(const QString &name, const QByteArray &content) const
    {
        return m_temp.write("prog/" + name, content);
    }
    SettingsEnvironment environment(const QStringList &args = {}) const
    {
        SettingsEnvironment env;
        env.programDir = programDir();
        env.arguments = args;
        env.userMusicFolder = home("Music");
        env.commonDocumentsFolder = home("Documents");
        env.commonAppDataFolder = home(".local/share");
        env.programsFolder = m_temp.file("opt");
        env.userConfigFolder = home(".config");
        env.findProgram = [this](const QString &program) {
            return installed.contains(program) ? QStringLiteral("/usr/bin/") + program : QString();
        };
        return env;
    }
    std::unique_ptr<TZephraSettings> load(const QStringList &args = {}) const
    {
        return std::make_unique<TZephraSettings>(environment(args));
    }
    // The same, with the programs (lame and the like) looked up on PATH as
    // the program does, for tests that run them.
    std::unique_ptr<TZephraSettings> loadWithInstalledPrograms() const
    {
        SettingsEnvironment env = environment();
        env.findProgram = [](const QString &name) { return QStandardPaths::findExecutable(name); };
        return std::make_unique<TZephraSettings>(env);
    }

    QStringList installed;

private:
    TempDir m_temp;
};

} // namespace wc::test
