/*
 * Loads the program's settings from an INI file, keeps them in member fields, and writes each
 * change back at once. The constructor first picks the INI file: the program folder's own, or one
 * in the user's config folder. It then follows the GLOBAL/Inifile key and any -INIPATH arguments,
 * reads every key, builds the service URL templates, loads the passwords through a PasswordKeeper
 * and probes for helper programs. Order matters: the URL step sets the web server that keys the
 * member's password slot, and the probe depends on whether the INI named a cutter. Setters go
 * through Store, which writes only on change. A single instance is made reachable process-wide
 * through InstallSettings.
 */
#include "config/ZephraSettings.h"

#include "config/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wc {

namespace {
// File name of the INI file, joined to the program folder or to the user's config folder by
// PlaceIniFile.
const QString kIniName = QStringLiteral("Wavecatchery.Ini");
// INI section names shared by the readers and setters below; a key is always addressed as section
// plus key.
const QString kGlobal = QStringLiteral("GLOBAL");
const QString kDialogs = QStringLiteral("DIALOGS");
const QString kPathes = QStringLiteral("PATHES");
const QString kRecorder = QStringLiteral("RECORDER");
const QString kLogin = QStringLiteral("LOGIN");
const QString kPlayer = QStringLiteral("PLAYER");
const QString kSettings = QStringLiteral("SETTINGS");
const QString kService = QStringLiteral("SERVICE");

// Host bases of the service, installation configuration kept in the INI file;
// the defaults address the demo service that comes with the program.
const QString kDefaultServer = QStringLiteral("http://127.0.0.1:18930");

// The players' ReplayGain: an unknown mode is off, and a pre-amp beyond
// 15 dB would only ever meet the songs' peak limit.
int ReplayGainMode(int value) { return value >= 0 && value <= 2 ? value : 0; }
// For example 20 becomes 15, -40 becomes -15 and 7 stays 7.
int PreampDb(int value) { return qBound(-15, value, 15); }

// A path that does not exist, or is a file, counts as not writable.
bool isWritableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}
} // namespace

// Built once on the first call and shared by the member's password slot and ReadAddressFile.
const QString &TZephraSettings::ScrambleKey()
{
    static const QString key = QStringLiteral("Lumo-Bridge");
    return key;
}

// Runs every loading step in a fixed order; each later step reads fields the earlier ones set.
TZephraSettings::TZephraSettings(SettingsEnvironment environment, QObject *parent)
    : TGlobalSettings(std::move(environment), parent)
{
    // Set before PlaceIniFile, which uses it to name the user's config and music subfolders.
    m_appName = QStringLiteral("Wavecatchery.FM");
    // Program-folder defaults; PlaceIniFile replaces them when it chooses the user's INI file, and
    // ReadApplicationKeys uses the defaults as fallbacks for the PATHES keys.
    m_defaultMusicDir = m_defaultPlaylistDir = ProgramDir();
    m_musicDir = m_playlistDir = ProgramDir();

    PlaceIniFile();
    SetLanguage(Language());

    m_exportDir = ProgramDir();
    // The fallback is the INI file already in use, so without a GLOBAL/Inifile key LoadIni is
    // handed that same file.
    LoadIni(ReadPath(kGlobal, QStringLiteral("Inifile"), IniFile()));

    const QStringList &args = m_env.arguments;
    // The bound i + 1 < size means a trailing -INIPATH with no value is ignored; several pairs are
    // loaded in turn, so the last one loaded is the file the keys below are read from.
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i).compare(QLatin1String("-INIPATH"), Qt::CaseInsensitive) == 0)
            LoadIni(ExpandPath(args.at(++i)));
    }

    // Reads only after every redirection, so values come from the final INI file.
    ReadApplicationKeys();
    // Must run before LoadPasswords: MemberSlot includes m_webServer.
    SetUrlTemplates();
    // Overwrites the m_loginPassword that ReadApplicationKeys unscrambled, because the password
    // may now come from the keyring.
    LoadPasswords();
    // Needs m_cutterChosen and m_cutterFile from ReadApplicationKeys.
    Reprobe();
    // Creates the folders that were read or defaulted; the backup folder goes under the playlist
    // folder just settled.
    EnsureFolder(m_musicDir);
    EnsureFolder(m_playlistDir);
    EnsureFolder(BackupFolder());
}

void TZephraSettings::PlaceIniFile()
{
    // An installed program folder is never written, not even by root (who
    // may write anywhere): a package's files stay as the package left them.
    const QString programIni = ProgramDir() + kIniName;
    // The program folder serves only when it is not an installed one and already holds the INI
    // file or can be written to.
    const bool programFolderServes
        = !m_env.programDirInstalled && (QFileInfo::exists(programIni) || isWritableFolder(ProgramDir()));
    // Without a user config folder there is nowhere else to go, so the program folder's INI is
    // used even when installed.
    if (programFolderServes || m_env.userConfigFolder.isEmpty()) {
        LoadIni(programIni);
        return;
    }
    // Installed, or a folder the user cannot write to: the user's own INI
    // file, and the recordings below the user's music folder.
    m_usesUserConfig = true;
    // Example: config folder "/home/u/.config" gives "/home/u/.config/Wavecatchery.FM/".
    const QString configDir = WithBackslash(m_env.userConfigFolder) + m_appName + QLatin1Char('/');
    // It will hold the member's password: the owner's alone.
    if (!QFileInfo(configDir).isDir() && EnsureFolder(configDir))
        QFile::setPermissions(configDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Falls back to Music below the home folder when the environment names no music folder.
    const QString musicBase = m_env.userMusicFolder.isEmpty()
        ? WithBackslash(QDir::homePath()) + QStringLiteral("Music/")
        : WithBackslash(m_env.userMusicFolder);
    // Example: music folder "/home/u/Music" gives "/home/u/Music/Wavecatchery.FM/" and playlists
    // in its "Playlists/" subfolder.
    m_defaultMusicDir = musicBase + m_appName + QLatin1Char('/');
    m_defaultPlaylistDir = m_defaultMusicDir + QStringLiteral("Playlists/");
    m_musicDir = m_defaultMusicDir;
    m_playlistDir = m_defaultPlaylistDir;
    LoadIni(configDir + kIniName);
}

// Each key falls back to the same value as the member's initializer, so a missing key and a fresh
// object agree.
void TZephraSettings::ReadApplicationKeys()
{
    const wc::IniFile &ini = *Ini();
    m_firstStart = ini.readBool(kGlobal, QStringLiteral("FirstStart"), true);
    m_checkConnect = ini.readBool(kGlobal, QStringLiteral("CheckConnect"), true);
    m_welcome = ini.readBool(kDialogs, QStringLiteral("Welcome"), false);
    m_firstSong = ini.readBool(kDialogs, QStringLiteral("FirstSong"), false);
    m_recCancel = ini.readBool(kDialogs, QStringLiteral("RecCancel"), false);
    m_songExists = ini.readBool(kDialogs, QStringLiteral("SongExists"), true);
    m_musicDir = ReadPath(kPathes, QStringLiteral("Music"), m_defaultMusicDir);
    m_playlistDir = ReadPath(kPathes, QStringLiteral("PlayLists"), m_defaultPlaylistDir);
    m_exportDir = ReadPath(kPathes, QStringLiteral("Export"), QDir::homePath());
    // A FileName made only of blanks counts as not chosen, leaving Reprobe to pick a cutter.
    m_cutterChosen
        = !ini.readString(QStringLiteral("CUTTER"), QStringLiteral("FileName"), QString()).trimmed().isEmpty();
    m_cutterFile
        = m_cutterChosen ? ReadPath(QStringLiteral("CUTTER"), QStringLiteral("FileName"), QString()) : QString();
    m_playlistFormat = ini.readInteger(QStringLiteral("PLAYLIST"), QStringLiteral("Format"), 0);
    m_playlistDuplicates = ini.readBool(QStringLiteral("PLAYLIST"), QStringLiteral("Duplicates"), false);
    m_autoWish = ini.readBool(kSettings, QStringLiteral("AutoWish"), false);
    m_autoBitrate = ini.readBool(kRecorder, QStringLiteral("AutoBitrate"), true);
    m_virtualDevice = ini.readBool(kRecorder, QStringLiteral("VirtualDevice"), true);
    m_recDevice = ini.readString(kRecorder, QStringLiteral("Device"), QString());
    m_lineInput = ini.readInteger(kRecorder, QStringLiteral("LineInput"), -1);
    m_inputLevel = ini.readInteger(kRecorder, QStringLiteral("InputLevel"), -1);
    m_bitrate = ini.readInteger(kRecorder, QStringLiteral("Bitrate"), 3);
    m_encoder = ini.readInteger(kRecorder, QStringLiteral("Encoder"), 0);
    m_minDuration = ini.readInteger(kRecorder, QStringLiteral("MinDuration"), 120);
    m_stillness = ini.readInteger(kRecorder, QStringLiteral("Stillness"), 4000);
    // Limits keep file values in range: for example OpenTimeout 0 becomes 1 and 500 becomes 300,
    // and MaxSongMinutes 0 becomes 1.
    m_songPadding = qBound(0, ini.readInteger(kRecorder, QStringLiteral("SongPadding"), 4), 30);
    m_maxSongMinutes = qMax(1, ini.readInteger(kRecorder, QStringLiteral("MaxSongMinutes"), 15));
    m_cutSearchSeconds = qBound(0, ini.readInteger(kRecorder, QStringLiteral("CutSearchSeconds"), 6), 30);
    m_openTimeout = qBound(1, ini.readInteger(kRecorder, QStringLiteral("OpenTimeout"), 15), 300);
    m_scriptTimeLimit
        = qBound(0, ini.readInteger(QStringLiteral("WWW-UPDATE"), QStringLiteral("ScriptTimeLimit"), 60), 3600);
    m_netBuffer = ini.readInteger(kRecorder, QStringLiteral("NetBuffer"), 5000);
    m_autoLogin = ini.readBool(kLogin, QStringLiteral("AutoLogin"), false);
    m_loginName = ini.readString(kLogin, QStringLiteral("Name"), QString());
    // Interim value; LoadPasswords replaces it later in the constructor.
    m_loginPassword = Unscramble(ini.readString(kLogin, QStringLiteral("PW"), QString()), ScrambleKey());
    m_startWithOS = ini.readBool(kLogin, QStringLiteral("StartWithOS"), false);
    m_startMinimized = ini.readBool(kLogin, QStringLiteral("StartMinimized"), false);
    m_startMainPage = ini.readBool(kLogin, QStringLiteral("StartMainPage"), false);
    m_startRecSongs = ini.readBool(kLogin, QStringLiteral("StartRecSongs"), false);
    m_playerDevice = ini.readString(kPlayer, QStringLiteral("Device"), QString());
    m_preview = ini.readBool(kPlayer, QStringLiteral("Preview"), false);
    m_replayGain = ReplayGainMode(ini.readInteger(kPlayer, QStringLiteral("ReplayGain"), 0));
    m_replayGainPreamp = PreampDb(ini.readInteger(kPlayer, QStringLiteral("ReplayGainPreamp"), 0));
    // Set to true on each load rather than read from the INI file.
    m_autoSearch = true;
    m_autoRecord = true;
}

void TZephraSettings::SetUrlTemplates()
{
    const wc::IniFile &ini = *Ini();
    const QString web = WithoutBackslash(ini.readString(kService, QStringLiteral("WebServer"), kDefaultServer));
    m_webServer = web;
    const QString client = WithoutBackslash(ini.readString(kService, QStringLiteral("ClientServer"), kDefaultServer));
    // %s and %d are left for the callers to fill, in the order the query names them (here u, p, t,
    // then l).
    m_loginUrl = web + QStringLiteral("/com/wcf/_public/client/login.cfm?u=%s&p=%s&t=%s&l=%d");
    m_topBannerUrl = client + QStringLiteral("/com/wcf/_public/client/topbanner.cfm?u=%s&p=%s&l=%d&f=%s");
    m_signInUrl = client + QStringLiteral("/com/wcf/_public/client/signin.cfm?l=%d");
    m_signInTopUrl = client + QStringLiteral("/com/wcf/_public/client/signinTop.cfm?l=%d");
    m_signInFailureUrl = client + QStringLiteral("/com/wcf/_public/client/signinfailure.cfm?l=%d");
    m_faqUrl = client + QStringLiteral("/com/wcf/_public/misc/miscFAQ.cfm?l=%d");
}

// Derived from the current playlist folder, so both paths follow a later SetPlaylistDir.
QString TZephraSettings::LockFile() const { return WithBackslash(m_playlistDir) + QStringLiteral("Lock.TXT"); }

QString TZephraSettings::BackupFolder() const { return WithBackslash(m_playlistDir) + QStringLiteral("Backup"); }

// Without an environment findProgram every lookup returns empty, so only full file paths can count
// as found.
void TZephraSettings::Reprobe()
{
    const auto find
        = [this](const QString &program) { return m_env.findProgram ? m_env.findProgram(program) : QString(); };
    // Without a cutter of the member's choice, the first one installed.
    if (!m_cutterChosen) {
        // Stays "audacity" when neither candidate is found, so CutterFile is never empty in that
        // case.
        m_cutterFile = QStringLiteral("audacity");
        for (const char *program : {"audacity", "mp3splt-gtk"}) {
            if (!find(QString::fromLatin1(program)).isEmpty()) {
                m_cutterFile = QString::fromLatin1(program);
                break;
            }
        }
    }
    // A cutter named without its folder is run from where PATH has it.
    if (!QFileInfo(m_cutterFile).isFile()) {
        // Looks up the file-name part only; for example "audacity" becomes its full path on PATH
        // when found there.
        const QString onPath = find(QFileInfo(m_cutterFile).fileName());
        if (!onPath.isEmpty())
            m_cutterFile = onPath;
    }
    // Example: a cutter named "/usr/local/bin/mycut" that exists keeps its path and counts as
    // present; "audacity" found nowhere stays as it is and counts as absent.
    m_cutterExists = QFileInfo(m_cutterFile).isFile() || !find(QFileInfo(m_cutterFile).fileName()).isEmpty();
    const QString localLame = ProgramDir() + QStringLiteral("lame");
    // An executable lame in the program folder takes precedence over one on PATH; LameExists is
    // false only when both are missing.
    m_lameProgram = QFileInfo(localLame).isExecutable() ? localLame : find(QStringLiteral("lame"));
    m_lameExists = !m_lameProgram.isEmpty();
    // Playlist and container station addresses are resolved and played by
    // the stream radio's second route over the same engine.
    m_hasMediaPlayer = true;
    // Both are set true unconditionally, with no probe.
    m_hasRealPlayer = true;
    // The desktop music library the library hand-over talks to (MPD).
    m_hasITunes = !find(QStringLiteral("mpd")).isEmpty();
}

// Only the first line is used; it is trimmed before unscrambling with the same key as the member's
// password.
QString TZephraSettings::ReadAddressFile(const QString &fileName) const
{
    QFile file(ProgramDir() + fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString firstLine = QString::fromUtf8(file.readLine()).trimmed();
    return Unscramble(firstLine, ScrambleKey());
}

// Nothing is written when the field already equals value, so a file entry that differs from an
// equal in-memory value is left as it is.
template<typename T> void TZephraSettings::Store(T &field, const T &value, const QString &section, const QString &key)
{
    if (field == value)
        return;
    field = value;
    // Chosen at compile time: bool and int get their own writers, and any other T goes to
    // writeString, so it must convert to QString.
    if constexpr (std::is_same_v<T, bool>)
        Ini()->writeBool(section, key, value);
    else if constexpr (std::is_same_v<T, int>)
        Ini()->writeInteger(section, key, value);
    else
        Ini()->writeString(section, key, value);
}

void TZephraSettings::SetLanguage(int language) { TGlobalSettings::SetLanguage(language); }
void TZephraSettings::SetAutoRecord(bool value) { Store(m_autoRecord, value, kSettings, QStringLiteral("AutoRecord")); }
void TZephraSettings::SetAutoBitrate(bool value)
{
    Store(m_autoBitrate, value, kRecorder, QStringLiteral("AutoBitrate"));
}
void TZephraSettings::SetRecDevice(const QString &value)
{
    Store(m_recDevice, value, kRecorder, QStringLiteral("Device"));
}
void TZephraSettings::SetLineInput(int value) { Store(m_lineInput, value, kRecorder, QStringLiteral("LineInput")); }
void TZephraSettings::SetBitrate(int value) { Store(m_bitrate, value, kRecorder, QStringLiteral("Bitrate")); }
void TZephraSettings::SetEncoder(int value) { Store(m_encoder, value, kRecorder, QStringLiteral("Encoder")); }
void TZephraSettings::SetMinDuration(int value)
{
    Store(m_minDuration, value, kRecorder, QStringLiteral("MinDuration"));
}
void TZephraSettings::SetStillness(int value) { Store(m_stillness, value, kRecorder, QStringLiteral("Stillness")); }
void TZephraSettings::SetSongPadding(int value)
{
    Store(m_songPadding, value, kRecorder, QStringLiteral("SongPadding"));
}
void TZephraSettings::SetOpenTimeout(int value)
{
    Store(m_openTimeout, value, kRecorder, QStringLiteral("OpenTimeout"));
}
void TZephraSettings::SetCutSearchSeconds(int value)
{
    Store(m_cutSearchSeconds, value, kRecorder, QStringLiteral("CutSearchSeconds"));
}
void TZephraSettings::SetMaxSongMinutes(int value)
{
    Store(m_maxSongMinutes, value, kRecorder, QStringLiteral("MaxSongMinutes"));
}
void TZephraSettings::SetNetBuffer(int value) { Store(m_netBuffer, value, kRecorder, QStringLiteral("NetBuffer")); }
void TZephraSettings::SetAutoLogin(bool value) { Store(m_autoLogin, value, kLogin, QStringLiteral("AutoLogin")); }
void TZephraSettings::SetLoginName(const QString &value)
{
    if (m_loginName == value)
        return;
    // The slot is taken before the name changes because MemberSlot includes m_loginName; the
    // password then moves from the old slot to the new one.
    const PasswordSlot before = MemberSlot();
    Store(m_loginName, value, kLogin, QStringLiteral("Name"));
    m_passwords->Move(*Ini(), before, MemberSlot(), m_loginPassword);
}
void TZephraSettings::SetStartMainPage(bool value)
{
    Store(m_startMainPage, value, kLogin, QStringLiteral("StartMainPage"));
}
void TZephraSettings::SetStartMinimized(bool value)
{
    Store(m_startMinimized, value, kLogin, QStringLiteral("StartMinimized"));
}
void TZephraSettings::SetStartWithOS(bool value) { Store(m_startWithOS, value, kLogin, QStringLiteral("StartWithOS")); }
void TZephraSettings::SetStartRecSongs(bool value)
{
    Store(m_startRecSongs, value, kLogin, QStringLiteral("StartRecSongs"));
}
void TZephraSettings::SetPlayerDevice(const QString &value)
{
    Store(m_playerDevice, value, kPlayer, QStringLiteral("Device"));
}
// The mode is normalized before the comparison, so 5 is stored as 0 and writes nothing when the
// mode is already 0.
void TZephraSettings::SetReplayGain(int value)
{
    Store(m_replayGain, ReplayGainMode(value), kPlayer, QStringLiteral("ReplayGain"));
}
void TZephraSettings::SetReplayGainPreamp(int value)
{
    Store(m_replayGainPreamp, PreampDb(value), kPlayer, QStringLiteral("ReplayGainPreamp"));
}
void TZephraSettings::SetFirstStart(bool value) { Store(m_firstStart, value, kGlobal, QStringLiteral("FirstStart")); }
void TZephraSettings::SetWelcome(bool value) { Store(m_welcome, value, kDialogs, QStringLiteral("Welcome")); }
void TZephraSettings::SetRecCancel(bool value) { Store(m_recCancel, value, kDialogs, QStringLiteral("RecCancel")); }

void TZephraSettings::SetLoginPassword(const QString &value)
{
    if (m_loginPassword == value)
        return;
    m_loginPassword = value;
    // Written through the password keeper to the member's slot, not through Store, so it goes
    // where LoadPasswords found the passwords are kept.
    m_passwords->Save(*Ini(), MemberSlot(), value);
}

PasswordSlot TZephraSettings::MemberSlot() const
{
    // Section and key for the INI copy, the scramble key, lookup attributes (kind, service
    // address, member name) and a label; a different login name gives a different slot.
    return {kLogin, QStringLiteral("PW"), ScrambleKey(), {QStringLiteral("member"), m_webServer, m_loginName},
        m_appName + QStringLiteral(" password of member ") + m_loginName};
}

PasswordSlot TZephraSettings::ProxySlot() const
{
    // Example: server "proxy.lan" on port 8080 gives "proxy.lan:8080" as the slot's address.
    const QString address = m_proxyServer + QLatin1Char(':') + QString::number(m_proxyPort);
    // Unlike the member slot, the proxy slot passes an empty scramble key.
    return {QStringLiteral("WWW-INTERNET"), QStringLiteral("ProxyPW"), QString(),
        {QStringLiteral("proxy"), address, m_proxyUser},
        m_appName + QStringLiteral(" proxy password of ") + m_proxyUser};
}

// After the whole load: the keyring is asked once, passwords found in the
// file move into it, and a file that still holds one is made owner-only.
void TZephraSettings::LoadPasswords()
{
    // With no secretStore factory the keeper gets an empty store pointer.
    m_passwords
        = std::make_unique<PasswordKeeper>(m_env.secretStore ? m_env.secretStore() : std::unique_ptr<ISecretStore>());
    // Both slots are built once here and used for loading and for Protect.
    const PasswordSlot member = MemberSlot();
    const PasswordSlot proxy = ProxySlot();
    m_loginPassword = m_passwords->Load(*Ini(), member);
    m_proxyPassword = m_passwords->Load(*Ini(), proxy);
    m_passwords->Protect(*Ini(), {&member, &proxy});
}

QString TZephraSettings::PasswordsKept() const { return m_passwords->Where(); }
bool TZephraSettings::PasswordsInKeyring() const { return m_passwords->UsesKeyring(); }

// Example: "  /data/music/ " becomes "/data/music".
QString TZephraSettings::CleanFolder(const QString &path) const { return WithoutBackslash(path.trimmed()); }

// Unlike the music and playlist folders, the export folder is neither checked nor created.
void TZephraSettings::SetExportDir(const QString &path)
{
    Store(m_exportDir, CleanFolder(path), kPathes, QStringLiteral("Export"));
}

bool TZephraSettings::ChangeFolder(QString &field, const QString &path, const QString &key)
{
    // The comparison uses the raw path before cleaning, so "/a/b/" against a stored "/a/b" counts
    // as a change and is written again.
    if (path.isEmpty() || path == field)
        return false;
    // When a missing folder cannot be created, the field and the INI file stay unchanged.
    if (!QFileInfo(path).isDir() && !EnsureFolder(path))
        return false;
    const QString cleaned = CleanFolder(path);
    field = cleaned;
    // Written directly, not through Store, because the equality check was already done above.
    Ini()->writeString(kPathes, key, cleaned);
    EnsureFolder(cleaned);
    return true;
}

// The main window is notified only when ChangeFolder accepted the new folder.
void TZephraSettings::SetMusicDir(const QString &path)
{
    if (ChangeFolder(m_musicDir, path, QStringLiteral("Music")))
        emit MainWindowNotification(NotifyMusicDirChanged, 0);
}

void TZephraSettings::SetPlaylistDir(const QString &path)
{
    if (!ChangeFolder(m_playlistDir, path, QStringLiteral("PlayLists")))
        return;
    // The backup folder is created under the new playlist folder before the main window hears of
    // the change.
    EnsureFolder(BackupFolder());
    emit MainWindowNotification(NotifyPlaylistDirChanged, 0);
}

QList<QPair<QString, QVariant>> TZephraSettings::AllSettings() const
{
    // The base class's entries come first; the password goes through SecretShown, and memory-only
    // values and probe results are listed as well.
    auto all = TGlobalSettings::AllSettings();
    all += QList<QPair<QString, QVariant>> {
        {QStringLiteral("PlaylistExt"), m_playlistExt},
        {QStringLiteral("MusicExt"), m_musicExt},
        {QStringLiteral("FirstStart"), m_firstStart},
        {QStringLiteral("CheckConnect"), m_checkConnect},
        {QStringLiteral("Welcome"), m_welcome},
        {QStringLiteral("FirstSong"), m_firstSong},
        {QStringLiteral("RecCancel"), m_recCancel},
        {QStringLiteral("SongExists"), m_songExists},
        {QStringLiteral("MusicDir"), m_musicDir},
        {QStringLiteral("PlaylistDir"), m_playlistDir},
        {QStringLiteral("ExportDir"), m_exportDir},
        {QStringLiteral("CutterFile"), m_cutterFile},
        {QStringLiteral("PlaylistFormat"), m_playlistFormat},
        {QStringLiteral("PlaylistDuplicates"), m_playlistDuplicates},
        {QStringLiteral("AutoWish"), m_autoWish},
        {QStringLiteral("AutoRecord"), m_autoRecord},
        {QStringLiteral("AutoBitrate"), m_autoBitrate},
        {QStringLiteral("VirtualDevice"), m_virtualDevice},
        {QStringLiteral("RecDevice"), m_recDevice},
        {QStringLiteral("LineInput"), m_lineInput},
        {QStringLiteral("InputLevel"), m_inputLevel},
        {QStringLiteral("Bitrate"), m_bitrate},
        {QStringLiteral("Encoder"), m_encoder},
        {QStringLiteral("MinDuration"), m_minDuration},
        {QStringLiteral("Stillness"), m_stillness},
        {QStringLiteral("SongPadding"), m_songPadding},
        {QStringLiteral("MaxSongMinutes"), m_maxSongMinutes},
        {QStringLiteral("CutSearchSeconds"), m_cutSearchSeconds},
        {QStringLiteral("OpenTimeout"), m_openTimeout},
        {QStringLiteral("ScriptTimeLimit"), m_scriptTimeLimit},
        {QStringLiteral("NetBuffer"), m_netBuffer},
        {QStringLiteral("AutoLogin"), m_autoLogin},
        {QStringLiteral("LoginName"), m_loginName},
        {QStringLiteral("LoginPassword"), SecretShown(m_loginPassword)},
        {QStringLiteral("PasswordsKept"), PasswordsKept()},
        {QStringLiteral("StartWithOS"), m_startWithOS},
        {QStringLiteral("StartMinimized"), m_startMinimized},
        {QStringLiteral("StartMainPage"), m_startMainPage},
        {QStringLiteral("StartRecSongs"), m_startRecSongs},
        {QStringLiteral("PlayerDevice"), m_playerDevice},
        {QStringLiteral("ReplayGain"), m_replayGain},
        {QStringLiteral("ReplayGainPreamp"), m_replayGainPreamp},
        {QStringLiteral("Preview"), m_preview},
        {QStringLiteral("AutoSearch"), m_autoSearch},
        {QStringLiteral("UpdateServerUrl"), m_updateServerUrl},
        {QStringLiteral("ServiceUrl"), m_serviceUrl},
        {QStringLiteral("ProbeUrl"), m_probeUrl},
        {QStringLiteral("CutterExists"), m_cutterExists},
        {QStringLiteral("LameExists"), m_lameExists},
        {QStringLiteral("HasMediaPlayer"), m_hasMediaPlayer},
        {QStringLiteral("HasRealPlayer"), m_hasRealPlayer},
        {QStringLiteral("HasITunes"), m_hasITunes},
        {QStringLiteral("LoginUrl"), m_loginUrl},
        {QStringLiteral("TopBannerUrl"), m_topBannerUrl},
        {QStringLiteral("SignInUrl"), m_signInUrl},
        {QStringLiteral("SignInTopUrl"), m_signInTopUrl},
        {QStringLiteral("SignInFailureUrl"), m_signInFailureUrl},
        {QStringLiteral("FaqUrl"), m_faqUrl},
    };
    return all;
}

} // namespace wc

namespace wc {
namespace {
// Holds only a pointer; nothing here creates or deletes the object.
TZephraSettings *g_settings = nullptr;
}
// Dereferences without a check, so HasSettings is the way to test first.
TZephraSettings &Settings() { return *g_settings; }
bool HasSettings() { return g_settings != nullptr; }
// Passing nullptr uninstalls it, after which HasSettings returns false.
void InstallSettings(TZephraSettings *settings) { g_settings = settings; }
} // namespace wc
