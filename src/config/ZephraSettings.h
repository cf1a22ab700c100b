#pragma once

#include "config/GlobalSettings.h"
#include "config/PasswordKeeper.h"

namespace wc {

// The program's settings: every value the INI file holds, values kept in
// memory only (service addresses, probes), and the URL templates of the
// service. Created once per process before any window; setters write through
// to the INI file at once and do nothing when the value is unchanged.
// User-interface thread only.
class TZephraSettings : public TGlobalSettings {
    Q_OBJECT
public:
    // Runs the whole load: program INI (or the user's one, see
    // UsesUserConfig), language tables, GLOBAL/Inifile redirection,
    // -INIPATH arguments, application keys, probes, folders.
    explicit TZephraSettings(SettingsEnvironment environment, QObject *parent = nullptr);

    static const QString &ScrambleKey();

    // True when the INI file and the default music and playlist folders moved
    // to the user's folders because the program folder is installed or
    // read-only.
    bool UsesUserConfig() const { return m_usesUserConfig; }

    const QString &PlaylistExt() const { return m_playlistExt; }
    const QString &MusicExt() const { return m_musicExt; }

    bool FirstStart() const { return m_firstStart; }
    bool CheckConnect() const { return m_checkConnect; }
    bool Welcome() const { return m_welcome; }
    bool FirstSong() const { return m_firstSong; }
    bool RecCancel() const { return m_recCancel; }
    bool SongExists() const { return m_songExists; }
    const QString &MusicDir() const { return m_musicDir; }
    const QString &PlaylistDir() const { return m_playlistDir; }
    const QString &ExportDir() const { return m_exportDir; }
    const QString &CutterFile() const { return m_cutterFile; }
    int PlaylistFormat() const { return m_playlistFormat; }
    bool PlaylistDuplicates() const { return m_playlistDuplicates; }
    bool AutoWish() const { return m_autoWish; }
    bool AutoBitrate() const { return m_autoBitrate; }
    bool VirtualDevice() const { return m_virtualDevice; }
    const QString &RecDevice() const { return m_recDevice; }
    int LineInput() const { return m_lineInput; }
    int InputLevel() const { return m_inputLevel; }
    int Bitrate() const { return m_bitrate; }
    int Encoder() const { return m_encoder; }
    int MinDuration() const { return m_minDuration; }
    int Stillness() const { return m_stillness; }
    // Live stations: seconds kept before and after the wished song, and the
    // longest recording in minutes.
    int SongPadding() const { return m_songPadding; }
    int MaxSongMinutes() const { return m_maxSongMinutes; }
    // Seconds before and after a title announcement in which a song's cut
    // looks for the quiet gap between two songs.
    int CutSearchSeconds() const { return m_cutSearchSeconds; }
    // Seconds a station may take to open as a whole (redirects, headers,
    // finding the audio) before it is given up.
    int OpenTimeout() const { return m_openTimeout; }
    // Seconds an update script may run before it is stopped (0: no limit).
    int ScriptTimeLimit() const { return m_scriptTimeLimit; }
    int NetBuffer() const { return m_netBuffer; }
    bool AutoLogin() const { return m_autoLogin; }
    const QString &LoginName() const { return m_loginName; }
    const QString &LoginPassword() const { return m_loginPassword; }
    // Where the member's and the proxy's passwords are kept, in words for
    // the user: the desktop keyring, or the settings file.
    QString PasswordsKept() const;
    bool PasswordsInKeyring() const;
    bool StartWithOS() const { return m_startWithOS; }
    bool StartMinimized() const { return m_startMinimized; }
    bool StartMainPage() const { return m_startMainPage; }
    bool StartRecSongs() const { return m_startRecSongs; }
    const QString &PlayerDevice() const { return m_playerDevice; }
    bool Preview() const { return m_preview; }
    // Whether the players follow the songs' ReplayGain figures: 0 no,
    // 1 each song's own (track), 2 its album's; and the decibels added to
    // the figures (-15..15).
    int ReplayGain() const { return m_replayGain; }
    int ReplayGainPreamp() const { return m_replayGainPreamp; }

    bool AutoSearch() const { return m_autoSearch; }
    bool AutoRecord() const { return m_autoRecord; }
    const QString &UpdateServerUrl() const { return m_updateServerUrl; }
    const QString &ServiceUrl() const { return m_serviceUrl; }
    const QString &ProbeUrl() const { return m_probeUrl; }
    bool CutterExists() const { return m_cutterExists; }
    bool LameExists() const { return m_lameExists; }
    bool HasMediaPlayer() const { return m_hasMediaPlayer; }
    bool HasRealPlayer() const { return m_hasRealPlayer; }
    bool HasITunes() const { return m_hasITunes; }
    // The encoder program found by Reprobe (program folder first, then PATH).
    const QString &LameProgram() const { return m_lameProgram; }

    // Service URL templates and page names.
    const QString &LoginUrl() const { return m_loginUrl; }
    const QString &TopBannerUrl() const { return m_topBannerUrl; }
    const QString &SignInUrl() const { return m_signInUrl; }
    const QString &SignInTopUrl() const { return m_signInTopUrl; }
    const QString &SignInFailureUrl() const { return m_signInFailureUrl; }
    const QString &FaqUrl() const { return m_faqUrl; }
    static QString TopBannerOffline() { return QStringLiteral("%sWC_TopBanner_%d.html"); }
    static QString NoConnectPage() { return QStringLiteral("%sWC_NoConnect_%d.html"); }
    static QString WishlistOfflinePage() { return QStringLiteral("%sWC_WishlistOffline_%d.html"); }
    static QString PageSearch() { return QStringLiteral("search"); }
    static QString PageHome() { return QStringLiteral("uhome"); }
    static QString PageAccount() { return QStringLiteral("account"); }
    static QString PageRecommend() { return QStringLiteral("recommend"); }
    static QString PageSupport() { return QStringLiteral("support"); }
    static QString PageWish() { return QStringLiteral("wish"); }
    static QString PageAddSong() { return QStringLiteral("addsong"); }
    static QString PagePassword() { return QStringLiteral("pwd"); }
    static QString PageChart() { return QStringLiteral("chart"); }
    static QString PageAlbumTop() { return QStringLiteral("albumTop"); }

    QString LockFile() const;     // <PlaylistDir>/Lock.TXT
    QString BackupFolder() const; // <PlaylistDir>/Backup

    // Setters: no-ops for an unchanged value; otherwise store and write.
    void SetLanguage(int language) override;
    void SetAutoRecord(bool value);
    void SetAutoBitrate(bool value);
    void SetRecDevice(const QString &value);
    void SetLineInput(int value);
    void SetBitrate(int value);
    void SetEncoder(int value);
    void SetMinDuration(int value);
    void SetStillness(int value);
    void SetSongPadding(int value);
    void SetMaxSongMinutes(int value);
    void SetCutSearchSeconds(int value);
    void SetOpenTimeout(int value);
    void SetNetBuffer(int value);
    void SetAutoLogin(bool value);
    void SetLoginName(const QString &value);
    void SetLoginPassword(const QString &value);
    void SetStartMainPage(bool value);
    void SetStartMinimized(bool value);
    void SetStartWithOS(bool value);
    void SetStartRecSongs(bool value);
    void SetPlayerDevice(const QString &value);
    void SetReplayGain(int value);       // outside 0..2: 0
    void SetReplayGainPreamp(int value); // limited to -15..15
    void SetFirstStart(bool value);
    void SetWelcome(bool value);
    void SetRecCancel(bool value);
    void SetExportDir(const QString &path);
    // Both create the folder (and the backup folder for playlists) and tell
    // the main window (MainWindowNotification 1430 / 1431); a folder that
    // cannot be created is ignored.
    void SetMusicDir(const QString &path);
    void SetPlaylistDir(const QString &path);
    // Memory only: never stored.
    void SetAutoSearch(bool value) { m_autoSearch = value; }
    void SetUpdateServerUrl(const QString &url) { m_updateServerUrl = url; }
    void SetServiceUrl(const QString &url) { m_serviceUrl = url; }
    void SetProbeUrl(const QString &url) { m_probeUrl = url; }

    // Reads the first line of a service address file and unscrambles it;
    // empty when the file is missing or empty.
    QString ReadAddressFile(const QString &fileName) const;

    void Reprobe();

    QList<QPair<QString, QVariant>> AllSettings() const override;

    static constexpr int NotifyMusicDirChanged = 1430;
    static constexpr int NotifyPlaylistDirChanged = 1431;

signals:
    // Sent (direct connection) to the main window: code and argument.
    void MainWindowNotification(int code, int argument);

private:
    void PlaceIniFile();
    void LoadPasswords();
    PasswordSlot MemberSlot() const;
    PasswordSlot ProxySlot() const;
    void ReadApplicationKeys();
    void SetUrlTemplates();
    bool WriteBool(const QString &section, const QString &key, bool value);
    template<typename T> void Store(T &field, const T &value, const QString &section, const QString &key);
    QString CleanFolder(const QString &path) const;
    bool ChangeFolder(QString &field, const QString &path, const QString &key);

    bool m_usesUserConfig = false;
    QString m_defaultMusicDir;
    QString m_defaultPlaylistDir;
    QString m_playlistExt = QStringLiteral(".M3U");
    QString m_musicExt = QStringLiteral(".MP3");

    bool m_firstStart = true;
    bool m_checkConnect = true;
    bool m_welcome = false;
    bool m_firstSong = false;
    bool m_recCancel = false;
    bool m_songExists = true;
    QString m_musicDir, m_playlistDir, m_exportDir, m_cutterFile;
    bool m_cutterChosen = false; // the INI file names the cutter
    int m_playlistFormat = 0;
    bool m_playlistDuplicates = false;
    bool m_autoWish = false;
    bool m_autoBitrate = true;
    bool m_virtualDevice = true;
    QString m_recDevice;
    int m_lineInput = -1;
    int m_inputLevel = -1;
    int m_bitrate = 3;
    int m_encoder = 0;
    int m_minDuration = 120;
    int m_stillness = 4000;
    int m_songPadding = 4;
    int m_maxSongMinutes = 15;
    int m_cutSearchSeconds = 6;
    int m_openTimeout = 15;
    int m_scriptTimeLimit = 60;
    int m_netBuffer = 5000;
    bool m_autoLogin = false;
    QString m_loginName, m_loginPassword;
    QString m_webServer; // the service address the passwords are kept under
    std::unique_ptr<PasswordKeeper> m_passwords;
    bool m_startWithOS = false;
    bool m_startMinimized = false;
    bool m_startMainPage = false;
    bool m_startRecSongs = false;
    QString m_playerDevice;
    bool m_preview = false;
    int m_replayGain = 0;
    int m_replayGainPreamp = 0;

    bool m_autoSearch = true;
    bool m_autoRecord = true;
    QString m_updateServerUrl, m_serviceUrl, m_probeUrl;
    bool m_cutterExists = false;
    bool m_lameExists = false;
    bool m_hasMediaPlayer = false;
    bool m_hasRealPlayer = false;
    bool m_hasITunes = false;
    QString m_lameProgram;

    QString m_loginUrl, m_topBannerUrl, m_signInUrl, m_signInTopUrl, m_signInFailureUrl, m_faqUrl;
};

} // namespace wc

namespace wc {
// The process-wide settings object. Settings() must only be called while one
// is installed (from start-up until the end of main).
TZephraSettings &Settings();
bool HasSettings();
void InstallSettings(TZephraSettings *settings);
} // namespace wc
