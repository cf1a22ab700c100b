#pragma once

#include "burning/BurningOptions.h"
#include "burning/CdText.h"
#include "burning/IBurner.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace wc {

class CdAudioTrack;
class QueuedCalls;

// How much the burner tells through OnInfoText: texts above the level are
// not passed on.
enum TInfoTextLevel { ilError = 1, ilWarning = 2, ilInfo = 3, ilDebug = 4 };

// The burn component: keeps the burning library running while Active, knows
// the writers, the chosen one's medium and speeds, collects a project (the
// songs of one disc) and burns it, telling progress and the end through its
// events.
//
// Misuse (a device, speed or project call while inactive, an index outside
// a table, a second active component) throws EBurningSDK; what the drive
// or disc refuses comes back as false with LastError() and ErrorText().
//
// Threads: the thread that owns it (the user-interface thread) calls
// everything, and every event runs there, also what the library reports
// from its own threads (through QueuedCalls). Scans, drive selection and
// medium reads block for as long as the drive takes; Prepare blocks for a
// pass over each song (milliseconds each); Burn returns at once, and the
// burn ends with OnBurnDone while the owner's event loop runs.
class TBurningSDK : public QObject {
    Q_OBJECT
public:
    // Codes of the component itself; the burner's failures have codes
    // below them.
    static constexpr int ErrNotActive = 4096;
    static constexpr int ErrLibraryNotFound = 4097;
    static constexpr int ErrLibraryStructure = 4098;
    enum BurnerErrorCode {
        ErrStart = 1,   // the library would not start
        ErrDevices = 2, // the writers could not be listed
        ErrDevice = 3,  // the writer could not be taken
        ErrMedium = 4,  // no medium, or it cannot be read
        ErrFile = 5,    // a song was refused
        ErrBurn = 6,    // the burn could not start, or failed
        ErrProject = 7, // no project of that type
    };
    // Project types of CreateProject.
    static constexpr int ProjectAudio = 0;
    static constexpr int ProjectData = 2;
    // CD audio's 1x: 75 sectors of 2352 bytes a second, in kB/s; and DVD's.
    static constexpr double CdSpeedKBps = 176.4;
    static constexpr double DvdSpeedKBps = 1385.0;

    using BurnerFactory = std::function<std::unique_ptr<IBurner>()>;
    // factory builds the burner on each activation; the default one builds
    // LibBurnBurner.
    explicit TBurningSDK(QObject *parent = nullptr, BurnerFactory factory = {});
    ~TBurningSDK() override;

    // Activation starts the library (algorithm of the component's life:
    // another active component throws; a library that will not start
    // leaves the component inactive with LastError set). Deactivating an
    // inactive or activating an active component changes nothing.
    bool Active() const { return m_burner != nullptr; }
    void SetActive(bool active);

    bool UseInternalAspiOnInit = true; // kept for the settings; Linux has no ASPI
    const QString &TempPath() const { return m_tempPath; }
    void SetTempPath(const QString &path) { m_tempPath = path; }
    const QString &LanguageFile() const { return m_languageFile; }
    void SetLanguageFile(const QString &file);
    const QString &Language() const { return m_language; }
    void SetLanguage(const QString &language) { m_language = language; }
    TBurningOptions &Options() { return m_options; }
    int InfoTextLevel = ilInfo;

    // 0 = none.
    int LastError() const { return m_lastError; }
    QString ErrorText() const { return ErrorText(m_lastError); }
    QString ErrorText(int code) const;

    // Writers: ReadDevices lists them (the current writer is none after);
    // names count from 1.
    bool ReadDevices();
    int DeviceCount() const;
    QString DeviceName(int index) const;
    QString DeviceAddress(int index) const;
    const BurnerDrive &Device(int index) const;
    // Selects a writer by its address ("/dev/sr0", "stdio:/path/disc.iso");
    // nothing happens when it is the current one. Device texts, speeds and
    // capabilities are read anew.
    bool SelectDevice(const QString &address);
    const QString &CurrentDevice() const { return m_current; }
    bool DeviceReady();
    bool DeviceInformation(QString &vendor, QString &product, QString &revision);
    unsigned Capabilities();
    bool Capability(BurnerCapability capability) { return (Capabilities() >> unsigned(capability)) & 1u; }
    bool MediumInformation(BurnerMedium &medium);

    // Speeds. Texts are the factor in its shortest form and "x" ("48x").
    QString MaxBurnSpeedText();
    void ReadSpeedTables();
    int BurnSpeedCount() const;
    int BurnSpeedValue(int index) const; // kB/s, index 1 … count
    QString BurnSpeedText(int index) const;
    int ReadSpeedCount() const { return int(m_readSpeeds.size()); }
    bool SetBurnSpeed(int kBps);
    int BurnSpeed() const { return m_burnSpeed; } // 0: the drive's maximum
    // kB/s as a factor of 1x of the current medium (CD, else DVD).
    double SpeedFactor(int kBps);
    static QString SpeedText(double factor);

    // Projects: the songs of the next disc.
    bool CreateProject(int type);
    void DeleteProject();
    int ProjectType() const { return m_projectType; }
    // Adds a song; audio tracks are opened and measured now (a song that
    // cannot be decoded is refused). destination is the folder on a data
    // disc ("\" or "/" the top); flag and value are kept for the classic
    // callers and mean nothing here. text is the song's CD-TEXT.
    bool AddFile(const QString &source, const QString &destination, bool flag = false, int value = 0,
        const CdTextEntry &text = {});
    void SetDiscText(const CdTextEntry &text) { m_discText = text; }
    void ClearAll();
    int FileCount() const { return int(m_files.size()); }
    // Seconds of audio in the project (pre-gaps included), and bytes of
    // the data project's files.
    double ProjectSeconds() const;
    qint64 ProjectBytes() const;
    // Silence before each audio track after the first, in sectors (75 a
    // second); the first always has 150.
    int PregapSectors = 150;
    // Builds what the burn needs from the collected songs (the CD-TEXT).
    bool Prepare();
    // The job Burn writes, as Prepare left it.
    BurnJob Job() const;
    // Starts the burn; false (and LastError) when it cannot start. Ends
    // with OnBurnDone.
    bool Burn();
    void Abort();
    bool Burning() const { return m_burning; }

    // Events, on the owner's thread. A later assignment replaces an earlier.
    std::function<void(const QString &text, int level)> OnInfoText;
    std::function<void(double percent)> OnProcess;
    std::function<void(const QString &error)> OnBurnDone; // empty: it went well
    std::function<void()> OnFinalize;
    std::function<void(const QString &source, const QString &discPath)> OnAddFile;
    std::function<void(const QString &file, double percent, bool flag)> OnAudioDecoder;
    std::function<void(const QString &file)> OnAudioDecodeDone;

private:
    struct ProjectFile {
        QString source;
        QString discPath;
        CdTextEntry text;
        qint64 bytes = 0;
        std::shared_ptr<CdAudioTrack> audio;
    };

    void Guard();
    bool Failed(int code, const QString &text);
    void ClearDeviceData();
    void PollBurn();
    void InfoText(const QString &text, int level);
    void WatchDecoding(const std::shared_ptr<CdAudioTrack> &track);

    BurnerFactory m_factory;
    std::unique_ptr<IBurner> m_burner;
    QueuedCalls *m_calls;
    QTimer *m_poll;
    TBurningOptions m_options;
    QString m_tempPath;
    QString m_languageFile;
    QString m_language;
    int m_lastError = 0;
    QString m_lastErrorText;

    std::vector<BurnerDrive> m_devices;
    QString m_current;
    BurnerDrive m_drive;
    bool m_driveRead = false;
    std::vector<int> m_burnSpeeds;
    std::vector<int> m_readSpeeds;
    int m_burnSpeed = 0;
    bool m_mediumIsCd = true;

    int m_projectType = -1;
    std::vector<ProjectFile> m_files;
    CdTextEntry m_discText;
    QByteArray m_cdText;
    bool m_burning = false;
    double m_reportedPercent = -1;
};

} // namespace wc
