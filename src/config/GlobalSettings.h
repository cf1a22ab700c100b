#pragma once

#include "config/MessageTable.h"
#include "platform/ISecretStore.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace wc {

// Where the settings store finds the program's data and the user's folders.
// fromSystem() gives the real ones; tests pass their own.
struct SettingsEnvironment {
    QString programDir;               // folder of the program's data files, trailing '/'
    bool programDirInstalled = false; // programDir is part of an installation: never written to
    QStringList arguments;            // command line after the program name
    QString userMusicFolder;          // {mymusic}
    QString commonDocumentsFolder;    // {commondocs}
    QString commonAppDataFolder;      // {commonappdata}
    QString programsFolder;           // {programs}
    QString userConfigFolder;         // home of the INI when the program folder is read-only
    // Full path of an installed program found on PATH, or empty.
    std::function<QString(const QString &program)> findProgram;
    // Where passwords are kept besides the settings file (the desktop
    // keyring); none when not set.
    std::function<std::unique_ptr<ISecretStore>()> secretStore;

    static SettingsEnvironment fromSystem(const ProgramFolder &programFolder, const QStringList &arguments);
};

// The framework part of the settings object: identity, the general keys
// (language, help files, proxy, date format), the open INI file and the two
// language text tables. One object per process (see TZephraSettings).
// User-interface thread only.
class TGlobalSettings : public QObject {
    Q_OBJECT
public:
    explicit TGlobalSettings(SettingsEnvironment environment, QObject *parent = nullptr);
    ~TGlobalSettings() override;

    // Identity and files.
    const QString &AppName() const { return m_appName; }
    const QString &Version() const { return m_version; }
    const QString &ProgramDir() const { return m_env.programDir; }
    const QString &IniFile() const { return m_iniFile; }
    const QString &IniDir() const { return m_iniDir; }
    const QString &MessageTableName() const { return m_messageTableName; }
    const QString &SkinTableName() const { return m_skinTableName; }

    // GLOBAL and WWW-INTERNET keys.
    const QString &LastSkin() const { return m_lastSkin; }
    bool AutoUpdate() const { return m_autoUpdate; }
    int Language() const { return m_language; }
    const QString &DataBase() const { return m_dataBase; }
    const QString &ReportDir() const { return m_reportDir; }
    const QString &SkinPath() const { return m_skinPath; }
    const QString &HelpFile() const { return m_helpFile; }
    const QString &HelpIniFile() const { return m_helpIniFile; }
    const QString &ExpertPath() const { return m_expertPath; }
    const QString &LanguagePath() const { return m_languagePath; }
    bool UseDialUp() const { return m_useDialUp; }
    const QString &ProxyServer() const { return m_proxyServer; }
    int ProxyPort() const { return m_proxyPort; }
    const QString &ProxyUser() const { return m_proxyUser; }
    const QString &ProxyPassword() const { return m_proxyPassword; }
    const QString &ShortDateFormat() const { return m_shortDate; }

    // The INI file now open; null before the first LoadIni.
    wc::IniFile *Ini() const { return m_ini.get(); }

    // Opens path as the INI file in use and reads the general keys from it.
    void LoadIni(const QString &path);

    // Macros {app}, {commondocs}, {commonappdata}, {programs}, {mymusic}
    // (recognised in lower case; one per call, in that order of preference),
    // then relative paths are made relative to the program folder.
    QString ExpandPath(const QString &text) const;

    // Writes GLOBAL/Language when changed and an INI is open; always reloads
    // the language tables.
    virtual void SetLanguage(int language);

    // Message texts of the current language (the key itself when unknown).
    QString Text(const QString &key) const;
    QString FormatText(const QString &key, const QVariantList &arguments) const;
    template<typename... Args> QString FormatText(const QString &key, const Args &...arguments) const
    {
        return FormatText(key, QVariantList {QVariant::fromValue(arguments)...});
    }
    // The language folder ("<LanguagePath><Language>/"), empty when LanguagePath is.
    QString LanguageFolder() const;
    void LoadLanguageTables();
    const MessageTable *Messages() const { return m_messages.get(); }
    const MessageTable *SkinTexts() const { return m_skinTexts.get(); }

    // A value of the help INI file; the key itself when missing, empty when the
    // file cannot be read.
    QString HelpValue(const QString &section, const QString &key) const;

    // Every setting, by the names the settings table uses, for reports;
    // passwords show only whether they are set.
    virtual QList<QPair<QString, QVariant>> AllSettings() const;
    static QString SecretShown(const QString &secret);

protected:
    const SettingsEnvironment &Environment() const { return m_env; }
    QString ReadPath(const QString &section, const QString &key, const QString &fallback) const;
    void SetDefaultFolders(); // the general keys' defaults

    SettingsEnvironment m_env;
    QString m_appName;
    QString m_version;
    QString m_iniFile;
    QString m_iniDir;
    QString m_messageTableName = QStringLiteral("Variables");
    QString m_skinTableName = QStringLiteral("SkinningDialogs");
    std::unique_ptr<wc::IniFile> m_ini;

    QString m_lastSkin;
    bool m_autoUpdate = true;
    int m_language = 0;
    QString m_dataBase, m_reportDir, m_skinPath, m_helpFile, m_helpIniFile, m_expertPath, m_languagePath;
    bool m_useDialUp = false;
    QString m_proxyServer;
    int m_proxyPort = 80;
    QString m_proxyUser, m_proxyPassword;
    QString m_shortDate = QStringLiteral("dd.mm.yyyy");

    std::unique_ptr<MessageTable> m_messages;
    std::unique_ptr<MessageTable> m_skinTexts;
};

} // namespace wc
