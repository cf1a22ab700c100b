/*
 * Holds the program's global settings. fromSystem collects the system folders and factories into
 * an environment, and the constructor sets every folder to the program folder by default. LoadIni
 * then replaces these with values from an INI file, and each path goes through ExpandPath, which
 * replaces one folder macro and makes relative paths absolute. The language number chooses the
 * folder that message and skin tables are loaded from. AllSettings lists every value for display,
 * with the proxy password hidden.
 */
#include "config/GlobalSettings.h"
#include "platform/SecretServiceStore.h"

#include "config/PathHelpers.h"
#include "config/SystemHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace wc {

namespace {
// Section names used in the INI file.
const QString kGlobal = QStringLiteral("GLOBAL");
const QString kInternet = QStringLiteral("WWW-INTERNET");

// Replaces the first occurrence of macro, in any letter case, when the text
// holds it in lower case.
bool replaceMacro(QString &text, const QString &macro, const QString &folder)
{
    // The test is case-sensitive, but the search is not. "{APP}/x" alone is left alone, while
    // "{App}{app}" gets its first "{App}" replaced.
    if (!text.contains(macro))
        return false;
    const qsizetype at = text.indexOf(macro, 0, Qt::CaseInsensitive);
    text.replace(at, macro.size(), WithoutBackslash(folder));
    return true;
}
} // namespace

SettingsEnvironment SettingsEnvironment::fromSystem(const ProgramFolder &programFolder, const QStringList &arguments)
{
    SettingsEnvironment env;
    // The path is cleaned and passed through WithBackslash before being stored.
    env.programDir = WithBackslash(QDir::cleanPath(programFolder.path));
    env.programDirInstalled = programFolder.installed;
    env.arguments = arguments;
    env.userMusicFolder = UserMusicFolder();
    env.commonDocumentsFolder = CommonDocumentsFolder();
    env.commonAppDataFolder = CommonAppDataFolder();
    env.programsFolder = ProgramsFolder();
    env.userConfigFolder = UserConfigFolder();
    // Both are factories that run only when called, not here.
    env.findProgram = [](const QString &program) { return QStandardPaths::findExecutable(program); };
    env.secretStore = [] { return std::make_unique<SecretServiceStore>(QStringLiteral("Wavecatchery.FM")); };
    return env;
}

TGlobalSettings::TGlobalSettings(SettingsEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_version(ProgramVersion())
{
    // A trailing '/' is added in any case, so folder names can be appended directly.
    if (!m_env.programDir.endsWith(QLatin1Char('/')))
        m_env.programDir += QLatin1Char('/');
    // Until an INI file is loaded, its folder is the program folder.
    m_iniDir = m_env.programDir;
    SetDefaultFolders();
}

TGlobalSettings::~TGlobalSettings() = default;

void TGlobalSettings::SetDefaultFolders()
{
    const QString &dir = m_env.programDir;
    // All five folder settings start as the program folder.
    m_dataBase = m_reportDir = m_skinPath = m_helpFile = m_expertPath = dir;
    m_languagePath = dir + QStringLiteral("Languages/");
    m_helpIniFile = dir + QStringLiteral("Help.ini");
}

QString TGlobalSettings::ReadPath(const QString &section, const QString &key, const QString &fallback) const
{
    // The fallback is expanded too, so a default that is already absolute comes back unchanged.
    return ExpandPath(m_ini->readString(section, key, fallback));
}

void TGlobalSettings::LoadIni(const QString &path)
{
    m_iniFile = path;
    // A new INI replaces the one loaded before; writes go to the latest file.
    m_ini = std::make_unique<wc::IniFile>(path);
    m_iniDir = WithBackslash(QFileInfo(path).absolutePath());

    // The current values serve as defaults, so a later INI changes only the keys it holds.
    m_lastSkin = m_ini->readString(kGlobal, QStringLiteral("LastSkin"), m_lastSkin);
    m_autoUpdate = m_ini->readBool(kGlobal, QStringLiteral("AutoUpdate"), m_autoUpdate);
    m_language = m_ini->readInteger(kGlobal, QStringLiteral("Language"), m_language);
    m_dataBase = ReadPath(kGlobal, QStringLiteral("DataBase"), m_dataBase);
    m_reportDir = ReadPath(kGlobal, QStringLiteral("ReportDir"), m_reportDir);
    m_skinPath = ReadPath(kGlobal, QStringLiteral("SkinPath"), m_skinPath);
    m_helpFile = ReadPath(kGlobal, QStringLiteral("HelpFile"), m_helpFile);
    m_helpIniFile = ReadPath(kGlobal, QStringLiteral("HelpIniFile"), m_helpIniFile);
    m_expertPath = ReadPath(kGlobal, QStringLiteral("ExpertPath"), m_expertPath);
    m_languagePath = ReadPath(kGlobal, QStringLiteral("LanguagePath"), m_languagePath);

    // These take fixed defaults: a later INI file without them resets them.
    m_useDialUp = m_ini->readBool(kInternet, QStringLiteral("UseDFÜ"), false);
    m_proxyServer = m_ini->readString(kInternet, QStringLiteral("Proxy"), QString());
    m_proxyPort = m_ini->readInteger(kInternet, QStringLiteral("ProxyPort"), 80);
    m_proxyUser = m_ini->readString(kInternet, QStringLiteral("ProxyUser"), QString());
    m_proxyPassword = m_ini->readString(kInternet, QStringLiteral("ProxyPW"), QString());
    m_shortDate = m_ini->readString(kGlobal, QStringLiteral("ShortDate"), QStringLiteral("dd.mm.yyyy"));
}

QString TGlobalSettings::ExpandPath(const QString &text) const
{
    QString result = text;
    // The macros are tried in this order, and only the first one found is replaced: in
    // "{app}x{mymusic}" only "{app}" changes.
    if (!replaceMacro(result, QStringLiteral("{app}"), m_env.programDir)
        && !replaceMacro(result, QStringLiteral("{commondocs}"), m_env.commonDocumentsFolder)
        && !replaceMacro(result, QStringLiteral("{commonappdata}"), m_env.commonAppDataFolder)
        && !replaceMacro(result, QStringLiteral("{programs}"), m_env.programsFolder))
        replaceMacro(result, QStringLiteral("{mymusic}"), m_env.userMusicFolder);

    // A path written on Windows (drive letter, UNC) is kept as it stands;
    // anything else uses '/' and is relative to the program folder unless
    // absolute.
    if (IsWindowsStylePath(result))
        return result;
    // Example: "Skins\Dark" becomes the program folder followed by "Skins/Dark".
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "~/x" becomes the home folder followed by "/x".
    if (result.startsWith(QLatin1String("~/")))
        return QDir::homePath() + result.mid(1);
    if (!result.startsWith(QLatin1Char('/')))
        result.prepend(m_env.programDir);
    return result;
}

void TGlobalSettings::SetLanguage(int language)
{
    // The file is written only on a change and only once an INI is loaded; the tables reload on
    // every call.
    if (language != m_language) {
        m_language = language;
        if (m_ini)
            m_ini->writeInteger(kGlobal, QStringLiteral("Language"), language);
    }
    LoadLanguageTables();
}

QString TGlobalSettings::LanguageFolder() const
{
    if (m_languagePath.isEmpty())
        return QString();
    // Example: "/opt/wc/Languages/" with language 7 gives "/opt/wc/Languages/7/".
    return WithBackslash(m_languagePath) + QString::number(m_language) + QLatin1Char('/');
}

void TGlobalSettings::LoadLanguageTables()
{
    const QString folder = LanguageFolder();
    if (folder.isEmpty())
        return;
    // A table is created only when its file exists. A missing file leaves any table loaded earlier
    // as it was.
    const auto load = [&folder](std::unique_ptr<MessageTable> &table, const QString &stem) {
        const QString path = folder + stem + QStringLiteral(".xml");
        if (!QFileInfo::exists(path))
            return;
        if (!table)
            table = std::make_unique<MessageTable>();
        table->loadFile(path);
    };
    load(m_skinTexts, m_skinTableName);
    load(m_messages, m_messageTableName);
}

// An unknown key, or having no table at all, returns the key itself.
QString TGlobalSettings::Text(const QString &key) const { return m_messages ? m_messages->value(key, key) : key; }

QString TGlobalSettings::FormatText(const QString &key, const QVariantList &arguments) const
{
    return FormatMessage(Text(key), arguments);
}

QString TGlobalSettings::HelpValue(const QString &section, const QString &key) const
{
    // This is empty when there is no help file; with one, a missing entry returns the key.
    if (m_helpIniFile.isEmpty() || !QFileInfo(m_helpIniFile).isFile())
        return QString();
    // The help file is opened again on each call.
    const wc::IniFile help(m_helpIniFile);
    return help.readString(section, key, key);
}

QString TGlobalSettings::SecretShown(const QString &secret)
{
    // The proxy password is shown only as whether it is set.
    return secret.isEmpty() ? QString() : QStringLiteral("(set)");
}

QList<QPair<QString, QVariant>> TGlobalSettings::AllSettings() const
{
    return {
        {QStringLiteral("AppName"), m_appName},
        {QStringLiteral("Version"), m_version},
        {QStringLiteral("ProgramDir"), ProgramDir()},
        {QStringLiteral("IniFile"), m_iniFile},
        {QStringLiteral("IniDir"), m_iniDir},
        {QStringLiteral("MessageTableName"), m_messageTableName},
        {QStringLiteral("SkinTableName"), m_skinTableName},
        {QStringLiteral("LastSkin"), m_lastSkin},
        {QStringLiteral("AutoUpdate"), m_autoUpdate},
        {QStringLiteral("Language"), m_language},
        {QStringLiteral("DataBase"), m_dataBase},
        {QStringLiteral("ReportDir"), m_reportDir},
        {QStringLiteral("SkinPath"), m_skinPath},
        {QStringLiteral("HelpFile"), m_helpFile},
        {QStringLiteral("HelpIniFile"), m_helpIniFile},
        {QStringLiteral("ExpertPath"), m_expertPath},
        {QStringLiteral("LanguagePath"), m_languagePath},
        {QStringLiteral("UseDialUp"), m_useDialUp},
        {QStringLiteral("ProxyServer"), m_proxyServer},
        {QStringLiteral("ProxyPort"), m_proxyPort},
        {QStringLiteral("ProxyUser"), m_proxyUser},
        {QStringLiteral("ProxyPassword"), SecretShown(m_proxyPassword)},
        {QStringLiteral("ShortDate"), m_shortDate},
    };
}

} // namespace wc
