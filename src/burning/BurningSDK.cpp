/*
 * Wraps an IBurner in a component that works only while Active. SetActive builds the burner
 * through the factory and claims a process-wide flag; deactivating tears down the burner, the
 * device list and the project. Callers go ReadDevices, SelectDevice, optionally MediumInformation
 * and ReadSpeedTables, then CreateProject, AddFile, Prepare and Burn. Job turns the collected
 * files and the options into the BurnJob that StartBurn receives. While a burn runs, a timer polls
 * the burner's state and turns it into OnProcess, OnFinalize and OnBurnDone, and audio decoding
 * progress reaches the owner's thread as queued calls.
 */
#include "burning/BurningSDK.h"

#include "burning/CdAudioTrack.h"
#include "burning/EBurningSDK.h"
#include "burning/LibBurnBurner.h"
#include "platform/QueuedCalls.h"

#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace wc {

namespace {

// One component may hold the library at a time in the process.
std::atomic<bool> g_oneActive {false};

// Poll interval of the burn timer, so OnProcess can trail the burner's real state by up to this
// many milliseconds.
constexpr int PollMs = 100;

// Brings a destination folder into disc form: backslashes become slashes, and the result starts
// and ends with one slash, so appending a file name gives a full disc path. For example,
// "music\rock" becomes "/music/rock/", and an empty string becomes "/".
QString DiscFolder(const QString &destination)
{
    QString folder = destination;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder;
}

} // namespace

// A null factory is replaced by one that builds LibBurnBurner. The factory is only stored here and
// is called on each activation, so construction does not start the library.
TBurningSDK::TBurningSDK(QObject *parent, BurnerFactory factory)
    : QObject(parent)
    , m_factory(factory ? std::move(factory) : BurnerFactory([] { return std::make_unique<LibBurnBurner>(); }))
    , m_calls(new QueuedCalls(this))
    , m_poll(new QTimer(this))
{
    m_poll->setInterval(PollMs);
    // Burn starts this timer; PollBurn or deactivation stops it.
    connect(m_poll, &QTimer::timeout, this, &TBurningSDK::PollBurn);
}

// Deactivating releases the process-wide flag, so another component can become active later.
TBurningSDK::~TBurningSDK() { SetActive(false); }

void TBurningSDK::SetActive(bool active)
{
    if (active == Active())
        return;
    // Teardown order: the timer stops first so PollBurn cannot run against a burner that is going
    // away, and the burner is finished and released before the flag is cleared.
    if (!active) {
        m_poll->stop();
        m_burning = false;
        m_files.clear();
        m_projectType = -1;
        m_burner->Finish();
        m_burner.reset();
        g_oneActive = false;
        m_devices.clear();
        m_current.clear();
        ClearDeviceData();
        return;
    }
    m_lastError = 0;
    m_lastErrorText.clear();
    // exchange sets the flag and returns its previous value, so only one of two activations sees
    // false. The other throws with its error fields already reset and no burner built.
    if (g_oneActive.exchange(true))
        throw EBurningSDK(QStringLiteral("Only one instance of TBurningSDK can be active at a time"));
    std::unique_ptr<IBurner> burner = m_factory();
    // Each failure after the flag was taken clears it again, leaving the component inactive with
    // LastError set, so activation can be tried again.
    if (!burner) {
        g_oneActive = false;
        Failed(ErrLibraryNotFound, QString());
        return;
    }
    if (!burner->Initialize()) {
        g_oneActive = false;
        Failed(ErrStart, burner->Error());
        return;
    }
    // Only a burner that initialized becomes m_burner, which is exactly what Active() tests.
    m_burner = std::move(burner);
}

void TBurningSDK::SetLanguageFile(const QString &file)
{
    m_languageFile = file;
    m_language.clear();
}

QString TBurningSDK::ErrorText(int code) const
{
    switch (code) {
    case 0: return {};
    case ErrNotActive: return QStringLiteral("SDK DLL is not initialized");
    case ErrLibraryNotFound: return QStringLiteral("SDK DLL file not found");
    case ErrLibraryStructure: return QStringLiteral("Structure error in SDK DLL: functions not found");
    // Burner error codes have no fixed text: only the text of the most recent failure is kept, so
    // asking for an older code gives an empty string.
    default: return code == m_lastError ? m_lastErrorText : QString();
    }
}

// Throws for any call that needs the library while inactive, and records ErrNotActive first so
// LastError reflects it.
void TBurningSDK::Guard()
{
    if (Active())
        return;
    m_lastError = ErrNotActive;
    throw EBurningSDK(QStringLiteral("TBurningSDK must be Active for this function"), ErrNotActive);
}

// Always returns false, so callers can write return Failed(...). The text also goes to OnInfoText
// at error level, subject to InfoTextLevel.
bool TBurningSDK::Failed(int code, const QString &text)
{
    m_lastError = code;
    m_lastErrorText = text;
    InfoText(text, ilError);
    return false;
}

void TBurningSDK::InfoText(const QString &text, int level)
{
    // With the default ilInfo, debug texts are dropped; error texts pass unless InfoTextLevel is
    // set below ilError.
    if (OnInfoText && !text.isEmpty() && level <= InfoTextLevel)
        OnInfoText(text, level);
}

// Resets only what was read from the selected writer; m_mediumIsCd keeps its last value.
void TBurningSDK::ClearDeviceData()
{
    m_drive = {};
    m_driveRead = false;
    m_burnSpeeds.clear();
    m_readSpeeds.clear();
    m_burnSpeed = 0;
}

bool TBurningSDK::ReadDevices()
{
    Guard();
    // A new scan drops the current selection, because its address may no longer be listed.
    m_devices = m_burner->ScanDrives();
    m_current.clear();
    ClearDeviceData();
    return true;
}

int TBurningSDK::DeviceCount() const { return int(m_devices.size()); }

const BurnerDrive &TBurningSDK::Device(int index) const
{
    // Indices are 1-based: index 1 is m_devices[0], and both 0 and DeviceCount()+1 throw.
    if (index < 1 || index > DeviceCount())
        throw EBurningSDK(QStringLiteral("Devices index out of bounds"));
    return m_devices.at(size_t(index - 1));
}

QString TBurningSDK::DeviceName(int index) const { return Device(index).DisplayName(); }

QString TBurningSDK::DeviceAddress(int index) const { return Device(index).address; }

bool TBurningSDK::SelectDevice(const QString &address)
{
    Guard();
    // Reselecting the current address does nothing, so data read earlier, including the speed
    // tables, survives. An empty address always goes to the burner.
    if (address == m_current && !m_current.isEmpty())
        return true;
    // Cleared before the attempt, so a refused selection leaves no writer selected rather than the
    // previous one.
    ClearDeviceData();
    m_current.clear();
    if (!m_burner->SelectDrive(address))
        return Failed(ErrDevice, m_burner->Error());
    m_current = address;
    m_drive = m_burner->Drive();
    m_driveRead = true;
    return true;
}

bool TBurningSDK::DeviceReady()
{
    Guard();
    // False without asking the burner when no writer is selected.
    return !m_current.isEmpty() && m_burner->MediumReady();
}

bool TBurningSDK::DeviceInformation(QString &vendor, QString &product, QString &revision)
{
    Guard();
    if (m_current.isEmpty())
        return Failed(ErrDevice, QStringLiteral("no writer selected"));
    vendor = m_drive.vendor;
    product = m_drive.product;
    revision = m_drive.revision;
    return true;
}

unsigned TBurningSDK::Capabilities()
{
    Guard();
    // Zero until a selection succeeds; Capability tests the bit of this value numbered by the
    // capability.
    return m_driveRead ? m_drive.capabilities : 0;
}

bool TBurningSDK::MediumInformation(BurnerMedium &medium)
{
    Guard();
    // Cleared up front, so the caller sees an empty medium on the no-writer failure.
    medium = {};
    if (m_current.isEmpty())
        return Failed(ErrDevice, QStringLiteral("no writer selected"));
    medium = m_burner->Medium();
    // Updated even when no medium is present. SpeedFactor and BurnSpeedText then divide by the CD
    // or the DVD 1x rate accordingly.
    m_mediumIsCd = medium.IsCd();
    if (!medium.present)
        return Failed(ErrMedium, QStringLiteral("no medium in %1").arg(m_current));
    return true;
}

// Example: on a CD, 7056 kB/s / 176.4 gives 40; on a DVD, 11080 / 1385 gives 8.
double TBurningSDK::SpeedFactor(int kBps) { return kBps / (m_mediumIsCd ? CdSpeedKBps : DvdSpeedKBps); }

QString TBurningSDK::SpeedText(double factor)
{
    // Drives report speeds a little off the nominal factors (7056 kB/s is
    // 40x on CD): a tenth is as precise as anybody reads it.
    const double rounded = std::round(factor * 10.0) / 10.0;
    // 'g' with 6 significant digits drops a trailing ".0", so 40.0 gives "40x" and 2.4 gives
    // "2.4x".
    return QString::number(rounded, 'g', 6) + QLatin1Char('x');
}

QString TBurningSDK::MaxBurnSpeedText()
{
    Guard();
    // Without a selected writer, or when no positive speed is reported, the text is empty rather
    // than "0x".
    const int speed = m_current.isEmpty() ? 0 : m_burner->MaxWriteSpeed();
    return speed > 0 ? SpeedText(SpeedFactor(speed)) : QString();
}

// Read speeds the drive really takes, from its maximum down (each candidate
// is set and read back; the next is one below what the drive chose); the
// read speed is set back afterwards.
void TBurningSDK::ReadSpeedTables()
{
    Guard();
    m_readSpeeds.clear();
    m_burnSpeeds.clear();
    if (m_current.isEmpty())
        return;
    const int remembered = m_burner->ReadSpeed();
    // Example: the maximum is 40 and the drive takes 40, so 39 is tried next; if the drive settles
    // at 32 for that, 32 is kept and 31 is tried. The loop ends when setting fails or the reading
    // is not positive. It also ends when the reading is above the candidate, so each kept speed is
    // lower than the one before.
    for (int candidate = m_burner->MaxReadSpeed(); candidate > 0;) {
        if (!m_burner->SetReadSpeed(candidate))
            break;
        const int actual = m_burner->ReadSpeed();
        if (actual <= 0 || candidate < actual)
            break;
        m_readSpeeds.push_back(actual);
        candidate = actual - 1;
    }
    // Restores the speed read before probing, wherever the loop stopped.
    m_burner->SetReadSpeed(remembered);
    // Write speeds are taken from the burner as listed, without probing.
    m_burnSpeeds = m_burner->WriteSpeeds();
}

int TBurningSDK::BurnSpeedCount() const { return int(m_burnSpeeds.size()); }

int TBurningSDK::BurnSpeedValue(int index) const
{
    // Same 1-based indexing as Device.
    if (index < 1 || index > BurnSpeedCount())
        throw EBurningSDK(QStringLiteral("BurnSpeeds index out of bounds"));
    return m_burnSpeeds.at(size_t(index - 1));
}

QString TBurningSDK::BurnSpeedText(int index) const
{
    const int value = BurnSpeedValue(index);
    return SpeedText(value / (m_mediumIsCd ? CdSpeedKBps : DvdSpeedKBps));
}

bool TBurningSDK::SetBurnSpeed(int kBps)
{
    Guard();
    // Negative values become 0, which the header defines as the drive's maximum.
    m_burnSpeed = std::max(0, kBps);
    return true;
}

bool TBurningSDK::CreateProject(int type)
{
    Guard();
    // Only the two project type constants are accepted. A new project drops the collected files
    // and the CD-TEXT.
    if (type != ProjectAudio && type != ProjectData)
        return Failed(ErrProject, QStringLiteral("no project of type %1").arg(type));
    m_projectType = type;
    m_files.clear();
    m_cdText.clear();
    return true;
}

void TBurningSDK::DeleteProject()
{
    Guard();
    m_projectType = -1;
    m_files.clear();
    m_cdText.clear();
}

// The unnamed bool and int are ignored.
bool TBurningSDK::AddFile(const QString &source, const QString &destination, bool, int, const CdTextEntry &text)
{
    Guard();
    if (m_projectType < 0)
        return Failed(ErrProject, QStringLiteral("no project"));
    const QFileInfo info(source);
    // Checked here, so a missing file fails when it is added rather than in the middle of a burn.
    if (!info.isFile() || !info.isReadable())
        return Failed(ErrFile, QStringLiteral("%1: no readable file").arg(source));
    // discPath example: destination "\songs" with source "/tmp/x.mp3" gives "/songs/x.mp3". bytes
    // is the source file's size.
    ProjectFile file {source, DiscFolder(destination) + info.fileName(), text, info.size(), nullptr};
    if (m_projectType == ProjectAudio) {
        // Checked before opening, so a song past the CdText::MaxTracks limit is never decoded.
        if (int(m_files.size()) >= CdText::MaxTracks)
            return Failed(ErrFile, QStringLiteral("%1: an audio disc holds 99 tracks").arg(source));
        // Open makes a counting pass over the whole song, so this call blocks for it. The opened
        // track is kept, and the burn reads it.
        file.audio = std::make_shared<CdAudioTrack>();
        if (!file.audio->Open(source))
            return Failed(ErrFile, file.audio->Error());
    }
    m_files.push_back(file);
    // Fires only after the file is accepted and stored.
    if (OnAddFile)
        OnAddFile(file.source, file.discPath);
    return true;
}

void TBurningSDK::ClearAll()
{
    Guard();
    m_files.clear();
    m_cdText.clear();
}

double TBurningSDK::ProjectSeconds() const
{
    double seconds = 0;
    // Only audio files count, each with its sectors plus its pre-gap. Example: two tracks of 7500
    // sectors with PregapSectors at 150 give (7650 + 7650) / 75 = 204 seconds.
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i].audio)
            seconds += double(m_files[i].audio->Sectors() + (i == 0 ? 150 : PregapSectors))
                / CdAudioTrack::SectorsPerSecond;
    }
    return seconds;
}

qint64 TBurningSDK::ProjectBytes() const
{
    qint64 bytes = 0;
    // Sums the source sizes taken at AddFile; for audio songs this is the size of the song files,
    // not of the track audio.
    for (const ProjectFile &file : m_files)
        bytes += file.bytes;
    return bytes;
}

bool TBurningSDK::Prepare()
{
    Guard();
    m_cdText.clear();
    // A data project carries no CD-TEXT, so m_cdText stays empty.
    if (m_projectType != ProjectAudio)
        return true;
    std::vector<CdTextEntry> texts;
    for (const ProjectFile &file : m_files)
        texts.push_back(file.text);
    // Packs can come back empty (no text at all, or too many tracks), and then the burn carries no
    // CD-TEXT.
    m_cdText = CdText::Packs(m_discText, texts);
    return true;
}

BurnJob TBurningSDK::Job() const
{
    BurnJob job;
    // Any type other than audio, including -1 when no project exists, gives a data job.
    job.kind = m_projectType == ProjectAudio ? BurnKind::Audio : BurnKind::Data;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (job.kind == BurnKind::Audio)
            job.tracks.push_back({m_files[i].audio, i == 0 ? 150 : PregapSectors});
        else
            job.files.push_back({m_files[i].source, m_files[i].discPath});
    }
    job.cdText = m_cdText;
    job.volumeLabel = m_options.VolumeLabel();
    job.joliet = m_options.Has(osJolietFileSystem);
    job.finalize = m_options.Has(osFinalize);
    job.simulate = m_options.Has(osTestBurn);
    job.performOpc = m_options.Has(osPerformOPC);
    job.underrunProtection = m_options.Has(osUnderrunProtection);
    job.eject = m_options.Has(osEjectAfterBurn);
    job.speedKBps = m_burnSpeed;
    return job;
}

// Decoding runs on the library's buffer thread; its news reach the owner's
// thread as queued calls, in order.
void TBurningSDK::WatchDecoding(const std::shared_ptr<CdAudioTrack> &track)
{
    // The poster is made on the owner's thread. The decoding thread only posts through it; the
    // inner lambda, which uses this, runs later on the owner's thread.
    const QueuedCalls::Poster post = m_calls->MakePoster();
    const QString file = track->File();
    track->OnDecoded = [this, post, file](double percent) {
        post([this, file, percent] {
            if (OnAudioDecoder)
                OnAudioDecoder(file, percent, false);
            // OnAudioDecodeDone follows the OnAudioDecoder call for the report that reaches 100.
            if (percent >= 100.0 && OnAudioDecodeDone)
                OnAudioDecodeDone(file);
        });
    };
}

bool TBurningSDK::Burn()
{
    Guard();
    // One burn at a time. m_burning is cleared by PollBurn when the burner stops, or by
    // deactivation.
    if (m_burning)
        return Failed(ErrBurn, QStringLiteral("a burn is running"));
    if (m_current.isEmpty())
        return Failed(ErrBurn, QStringLiteral("no writer selected"));
    const BurnJob job = Job();
    // The hooks are installed before StartBurn, so the first track's progress is not missed.
    for (const BurnerTrack &track : job.tracks)
        WatchDecoding(track.audio);
    if (!m_burner->StartBurn(job))
        return Failed(ErrBurn, m_burner->Error());
    m_burning = true;
    // -1 lets the first poll report even 0 percent, since the difference is at least 0.5.
    m_reportedPercent = -1;
    m_poll->start();
    return true;
}

void TBurningSDK::Abort()
{
    Guard();
    // Only asks the burner to cancel; the end is still reported by PollBurn once the burner's
    // state stops running.
    if (m_burning)
        m_burner->Cancel();
}

void TBurningSDK::PollBurn()
{
    // Stops the timer for a tick that arrives after deactivation or after the burn ended.
    if (!m_burner || !m_burning) {
        m_poll->stop();
        return;
    }
    const BurnerState state = m_burner->State();
    if (state.running) {
        // Compared with the previous poll's value: 10.0 followed by 10.6 is reported, 10.0
        // followed by 10.3 is not.
        if (std::abs(state.percent - m_reportedPercent) >= 0.5 && OnProcess)
            OnProcess(state.percent);
        m_reportedPercent = state.percent;
        return;
    }
    // The burner stopped, so polling ends and m_burning is cleared before the handlers below run;
    // a handler may therefore start a new Burn.
    m_poll->stop();
    m_burning = false;
    if (state.failed)
        Failed(ErrBurn, state.error);
    else if (OnProcess)
        OnProcess(100.0);
    // Fires only after a successful burn with osFinalize set, after OnProcess(100) and before
    // OnBurnDone.
    if (!state.failed && m_options.Has(osFinalize) && OnFinalize)
        OnFinalize();
    if (OnBurnDone)
        OnBurnDone(state.failed ? state.error : QString());
}

} // namespace wc
