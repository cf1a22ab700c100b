/*
 * Splits a playlist over as many discs as it needs and burns each through TBurningSDK. Run applies
 * the settings, then walks the songs in order. StartsNewDisc keeps a running total, in seconds for
 * audio (each song plus a two-second pregap) or in sector-rounded bytes for data. When the total
 * overflows, BurnCollected burns the files collected so far, and then the song is added.
 * BurnCollected hooks the component's callbacks, starts the burn, and spins a local event loop in
 * WaitForBurn until the done callback fires; it then clears the component for the next disc.
 */
#include "burning/BurnController.h"

#include "burning/BurningSDK.h"
#include "burning/CdAudioTrack.h"
#include "burning/DecodeSpeedProbe.h"
#include "library/PlayList.h"

#include <QEventLoop>
#include <QFileInfo>

#include <cmath>

namespace wc {

namespace {

constexpr double PregapSeconds = 2.0;
constexpr qint64 SectorBytes = 2048;

QString SongFile(const TPlayListType &song) { return song.Path + song.FileName; }

// Takes the playlist's length when known, else the file's size on disk. For example, 5000 bytes
// rounds up to three sectors (6144), plus 2048 for the directory record, giving 8192.
qint64 SongBytes(const TPlayListType &song)
{
    const qint64 listed = song.FileLength > 0 ? song.FileLength : QFileInfo(SongFile(song)).size();
    // A file takes whole sectors on the disc, and a directory record.
    return (listed + SectorBytes - 1) / SectorBytes * SectorBytes + SectorBytes;
}

// The performer of the whole disc: the artist all its songs share, or none.
QString CommonArtist(const TPlayList &list)
{
    // Each artist is compared without case against the previous one, and the first mismatch
    // returns empty. An empty list gives empty, and the spelling of the last song's artist is the
    // one kept.
    QString artist;
    for (int i = 0; i < list.Count(); ++i) {
        const QString &next = list.EntryAt(i)->Artist;
        if (i > 0 && next.compare(artist, Qt::CaseInsensitive) != 0)
            return {};
        artist = next;
    }
    return artist;
}

} // namespace

BurnController::BurnController(TBurningSDK &sdk)
    : m_sdk(sdk)
{
}

QString BurnController::ErrorMessage(const QString &burnErrorText, int code, const QString &text)
{
    return QStringLiteral("%1 (%2)\n\r-> %3").arg(burnErrorText).arg(code).arg(text);
}

// Example for audio: 240 s songs count 242 each, so 19 fit (4598). The 20th makes 4840, which is
// over 4800, so it starts a new disc whose total begins at 242. Run ignores a true result while
// nothing is collected yet.
bool BurnController::StartsNewDisc(const TPlayListType &song, BurnKind kind)
{
    const double value = kind == BurnKind::Audio ? song.DurationSeconds() + PregapSeconds : double(SongBytes(song));
    const double limit = kind == BurnKind::Audio ? AudioDiscSeconds : double(m_freeBytes - FileSystemReserve);
    m_total += value;
    if (m_total <= limit)
        return false;
    m_total = value;
    return true;
}

void BurnController::ApplySettings(const BurnSettings &settings)
{
    TBurningOptions &options = m_sdk.Options();
    const bool underrun = settings.underrunProtection && m_sdk.Capability(BurnerCapability::UnderrunProtection);
    // Joliet, finalize, underrun protection and eject all start on. Test burn, underrun protection
    // and eject then follow the settings, and underrun protection stays on only where the drive
    // reports it.
    TBurningSwitches switches {osJolietFileSystem, osFinalize, osUnderrunProtection, osEjectAfterBurn};
    switches = switches.With(osTestBurn, settings.simulate)
                   .With(osUnderrunProtection, underrun)
                   .With(osEjectAfterBurn, settings.eject);
    // Audio discs keep Joliet and finalize on; only data discs take the member's choice.
    if (settings.kind == BurnKind::Data)
        switches = switches.With(osJolietFileSystem, settings.joliet).With(osFinalize, settings.finalize);
    options.SetSwitches(switches);
    options.SetVolumeLabel(settings.kind == BurnKind::Data ? settings.listName : QString());
    // Index 0 passes 0, the drive's maximum.
    m_sdk.SetBurnSpeed(settings.speedIndex > 0 ? m_sdk.BurnSpeedValue(settings.speedIndex) : 0);
    // Clearing m_speedChosen lets this run measure again on its first disc.
    m_automaticSpeed = settings.automaticSpeed && settings.kind == BurnKind::Audio;
    m_speedChosen = false;
}

// Measured on the songs of the first disc, before anything is written.
void BurnController::ChooseAutomaticSpeed(BurnResult &result)
{
    // The speed is marked chosen before measuring, so a failed probe (0 or less) is not retried
    // for later discs, and the speed from ApplySettings stays.
    m_speedChosen = true;
    result.decodeSpeed = DecodeSpeedProbe::Measure(m_discFiles);
    if (result.decodeSpeed <= 0)
        return;
    if (m_sdk.BurnSpeedCount() == 0)
        m_sdk.ReadSpeedTables();
    std::vector<int> speeds;
    for (int i = 1; i <= m_sdk.BurnSpeedCount(); ++i)
        speeds.push_back(m_sdk.BurnSpeedValue(i));
    // A drive that lists no speeds picks the nearest it has below ours.
    result.speedKBps = speeds.empty() ? int(result.decodeSpeed * 0.5 * TBurningSDK::CdSpeedKBps)
                                      : DecodeSpeedProbe::ChooseSpeed(speeds, result.decodeSpeed);
    m_sdk.SetBurnSpeed(result.speedKBps);
}

bool BurnController::AddSong(const TPlayListType &song, const BurnProgress &progress, BurnResult &result)
{
    // A refused song is counted and reported, and Run goes on with the next song.
    if (m_sdk.AddFile(SongFile(song), QStringLiteral("\\"), false, 0, {song.Title, song.Artist})) {
        m_discFiles.append(SongFile(song));
        ++m_songsOnDisc;
        return true;
    }
    ++result.refused;
    result.errors.append(m_sdk.ErrorText());
    progress.Error(m_sdk.LastError(), m_sdk.ErrorText());
    return false;
}

void BurnController::WaitForBurn(const BurnProgress &progress, BurnResult &result, bool &done)
{
    QEventLoop loop;
    bool aborted = false;
    // Abort is asked only once, and the loop keeps waiting until done is set.
    while (!done) {
        if (!aborted && progress.IsCancelled()) {
            progress.Text(QStringLiteral("MSG_StopBurn"));
            m_sdk.Abort();
            aborted = true;
            result.cancelled = true;
        }
        // The component's poll timer wakes the loop at least every 100 ms.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool BurnController::BurnCollected(const BurnProgress &progress, BurnResult &result)
{
    m_sdk.Prepare();
    if (m_automaticSpeed && !m_speedChosen)
        ChooseAutomaticSpeed(result);
    bool done = false;
    bool failed = false;
    QString decoding;
    // The callbacks capture locals by reference, which is why they are cleared before returning.
    m_sdk.OnProcess = [&progress](double percent) { progress.Gauge(int(std::lround(percent))); };
    // A file is reported only when the decoder moves on to a new one, not on every call.
    m_sdk.OnAudioDecoder = [&progress, &decoding](const QString &file, double, bool) {
        if (file == decoding)
            return;
        decoding = file;
        progress.Text(QStringLiteral("MSG_DecodeFile"), {QFileInfo(file).fileName()});
    };
    m_sdk.OnBurnDone = [&](const QString &error) {
        done = true;
        failed = !error.isEmpty();
        // An error after a cancel is neither shown nor counted.
        if (failed && !result.cancelled) {
            result.errors.append(error);
            progress.Error(m_sdk.LastError(), error);
        }
    };
    progress.Text(QStringLiteral("MSG_StartBurn"));
    if (!m_sdk.Burn()) {
        result.errors.append(m_sdk.ErrorText());
        progress.Error(m_sdk.LastError(), m_sdk.ErrorText());
        // Setting done here makes WaitForBurn return at once.
        done = failed = true;
    }
    WaitForBurn(progress, result, done);
    m_sdk.OnProcess = nullptr;
    m_sdk.OnAudioDecoder = nullptr;
    m_sdk.OnBurnDone = nullptr;
    // Clearing the component and the file list leaves it ready to collect the next disc.
    m_sdk.ClearAll();
    m_discFiles.clear();
    if (failed && !result.cancelled)
        result.failed = true;
    // Only a finished, uncancelled burn counts its disc and songs.
    if (!failed && !result.cancelled) {
        ++result.discs;
        result.songs += m_songsOnDisc;
    }
    m_songsOnDisc = 0;
    return !failed && !result.cancelled;
}

BurnResult BurnController::Run(const TPlayList &list, const BurnSettings &settings, const BurnProgress &progress)
{
    BurnResult result;
    progress.Text(QStringLiteral("MSG_AddFiles"));
    // The run fails before anything is touched when a simulation is asked of a writer that cannot
    // test-write.
    if (settings.simulate && !m_sdk.Capability(BurnerCapability::WriteTest)) {
        result.failed = true;
        result.errors.append(QStringLiteral("the writer cannot simulate a burn"));
        progress.Error(TBurningSDK::ErrBurn, result.errors.last());
        return result;
    }
    ApplySettings(settings);
    if (settings.kind == BurnKind::Audio)
        m_sdk.SetDiscText({settings.listName, CommonArtist(list)});
    m_sdk.ClearAll();
    m_discFiles.clear();
    m_songsOnDisc = 0;
    ResetTotals();
    for (int i = 0; i < list.Count(); ++i) {
        // A cancel between songs drops the collected files without burning them.
        if (progress.IsCancelled()) {
            result.cancelled = true;
            m_sdk.ClearAll();
            return result;
        }
        const TPlayListType &song = *list.EntryAt(i);
        // Checking FileCount keeps an empty disc from being burnt, as when the first song
        // overflows alone or earlier songs were refused.
        if (StartsNewDisc(song, settings.kind) && m_sdk.FileCount() > 0) {
            if (!BurnCollected(progress, result))
                return result;
            // result.discs counts only finished discs, so after the first disc it is 1 and
            // NextDisc gets 2.
            if (progress.NextDisc && !progress.NextDisc(result.discs + 1)) {
                result.cancelled = true;
                return result;
            }
            progress.Text(QStringLiteral("MSG_AddFiles"));
        }
        // The song that overflowed opens the new disc; its share is already in m_total.
        AddSong(song, progress, result);
        // 3 songs of 12 gives 25.
        progress.Gauge(int(std::lround(100.0 * (i + 1) / list.Count())));
    }
    if (m_sdk.FileCount() > 0)
        BurnCollected(progress, result);
    return result;
}

} // namespace wc
