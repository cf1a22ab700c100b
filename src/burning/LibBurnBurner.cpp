/*
 * Implements IBurner on libburn and libisofs, with all library state in a private Library struct:
 * the grabbed drive, the job being written (write options, disc, ISO image, sectors per track) and
 * the last burn state. StartBurn checks the drive and medium, builds a one-session disc from
 * either an ISO image (BuildData) or CdAudioTrack sources behind ring buffers (BuildAudio), picks
 * the write type, prechecks and starts writing. State then polls the drive, turning sector
 * progress into a percentage and, once the drive is idle, recording success or failure and freeing
 * the job. Library messages are drained by TakeMessages and become error texts.
 */
#include "burning/LibBurnBurner.h"

#include "burning/CdAudioTrack.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace wc {

namespace {

// Severity texts are the library's; it wants them writable.
char Sorry[] = "SORRY";
char Never[] = "NEVER";
char Prefix[] = "libburn: ";

// The newest complaint of libburn (and libisofs, which reports through it),
// or empty. Only complaints are queued (see Initialize).
QString TakeMessages()
{
    QString last;
    int code = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    // Every queued message is drained so none is left for a later call; only the text of the last
    // one is kept.
    while (burn::burn_msgs_obtain(Sorry, &code, text, &osErrno, severity) == 1)
        last = QString::fromLocal8Bit(text).trimmed();
    return last;
}

// The text libisofs gives for an error code, for appending to a failure.
QString IsoError(int code) { return QString::fromLocal8Bit(iso_error_to_msg(code)); }

// An audio track as libburn reads it: the bytes of a CdAudioTrack.
struct TrackSourceData {
    // Shared with the job's BurnerTrack; this source holds its own reference to the track.
    std::shared_ptr<CdAudioTrack> track;
    // The size libburn set through set_size; 0 means the track's own byte count is used.
    off_t fixedSize = 0;
};

TrackSourceData *DataOf(burn::burn_source *source) { return static_cast<TrackSourceData *>(source->data); }

// libburn's read_xt callback: returns whatever CdAudioTrack::Read returns for up to size bytes.
int ReadTrack(burn::burn_source *source, unsigned char *buffer, int size)
{
    return DataOf(source)->track->Read(reinterpret_cast<char *>(buffer), size);
}

off_t TrackSize(burn::burn_source *source)
{
    const TrackSourceData *data = DataOf(source);
    // A size fixed by libburn wins over the track's own count, so later queries agree with it.
    return data->fixedSize > 0 ? data->fixedSize : off_t(data->track->Bytes());
}

int SetTrackSize(burn::burn_source *source, off_t size)
{
    DataOf(source)->fixedSize = size;
    return 1;
}

// The free_data callback deletes only the TrackSourceData, dropping its reference to the track;
// libburn frees the struct.
void FreeTrack(burn::burn_source *source) { delete DataOf(source); }

int CancelTrack(burn::burn_source *source)
{
    DataOf(source)->track->Abort();
    // Cancelling always reports success to libburn.
    return 1;
}

// libburn frees the struct itself with free(): it is allocated likewise.
burn::burn_source *NewTrackSource(const std::shared_ptr<CdAudioTrack> &track)
{
    // calloc zeroes every field not set below.
    auto *source = static_cast<burn::burn_source *>(std::calloc(1, sizeof(burn::burn_source)));
    if (!source)
        return nullptr;
    // The caller owns this first reference and gives it up with burn_source_free.
    source->refcount = 1;
    // With version 1 libburn calls read_xt, so read stays null.
    source->read = nullptr;
    source->version = 1;
    source->read_xt = ReadTrack;
    source->get_size = TrackSize;
    source->set_size = SetTrackSize;
    source->free_data = FreeTrack;
    source->cancel = CancelTrack;
    // The source's data owns a copy of the shared_ptr, deleted again in FreeTrack.
    source->data = new TrackSourceData {track, 0};
    return source;
}

// What the drive is fed from while a track is made: 4 MB, about 24 s of CD
// audio.
constexpr int BufferBytes = 4 * 1024 * 1024;

// A ring buffer between a source and the drive, filled on a thread of its
// own.
burn::burn_source *Buffered(burn::burn_source *source, int chunkBytes)
{
    // The buffer has BufferBytes / chunkBytes chunks: for a chunk of 2352 bytes, 4194304 / 2352 =
    // 1783 chunks, a little under 4 MB.
    burn::burn_source *fifo = burn::burn_fifo_source_new(source, chunkBytes, BufferBytes / chunkBytes, 0);
    burn::burn_source_free(source); // the ring buffer holds its own reference
    return fifo;
}

bool HasProfile(const std::vector<int> &profiles, std::initializer_list<int> wanted)
{
    // True when any of the drive's profiles is one of the wanted profile numbers.
    return std::any_of(profiles.begin(), profiles.end(),
        [&](int p) { return std::find(wanted.begin(), wanted.end(), p) != wanted.end(); });
}

} // namespace

// Everything one LibBurnBurner holds of libburn. address outlives Release, so the same drive can
// be grabbed again (by StartBurn after Eject, by ScanDrives afterwards), while infos and drive are
// cleared.
struct LibBurnBurner::Library {
    bool initialized = false;
    QString error;
    QString address;
    BurnerDrive drive;
    burn::burn_drive_info *infos = nullptr; // the grabbed drive, element 0
    // The write speed last asked for, passed along again by SetReadSpeed; reset to 0 by
    // SelectDrive.
    int writeSpeed = 0;
    // The running or last burn.
    burn::burn_write_opts *opts = nullptr;
    burn::burn_disc *disc = nullptr;
    IsoImage *image = nullptr;
    // Sectors of each track, pregap included, summed by State for the percentage.
    std::vector<qint64> trackSectors;
    // True from a started write until State sees the drive idle again.
    bool burning = false;
    bool ejectAfter = false;
    // What State returns while no burn runs: the result of the last one.
    BurnerState last;

    burn::burn_drive *Handle() const { return infos ? infos[0].drive : nullptr; }
    bool Grab(const QString &wanted);
    // Starts the prepared job on the drive; false with error when libburn
    // will not.
    bool Write();
    void Release(bool eject);
    void FillDrive();
    void FreeJob();
    bool BuildData(const BurnJob &job, burn::burn_session *session);
    bool BuildAudio(const BurnJob &job, burn::burn_session *session);
    // Appends libburn's newest complaint, if any, to text; always returns false, so callers can
    // return Fail(...).
    bool Fail(const QString &text)
    {
        const QString detail = TakeMessages();
        error = detail.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, detail);
        return false;
    }
};

bool LibBurnBurner::Library::Write()
{
    // libburn refuses to write while the thread of the last burn on the
    // drive still ends (after a cancel it frees its sources for a while
    // after the drive reads idle again), and says so only by a message,
    // leaving the drive idle and the last burn's "wrote well": taken for a
    // burn, that refusal would be a disc reported written with nothing on
    // it. A refused write is tried again while the last one ends.
    constexpr int RetryMs = 100;
    // 50 tries 100 ms apart: about 5 s of waiting for the last burn to end before giving up.
    constexpr int Tries = 50;
    QString refusal;
    for (int i = 0; i < Tries; ++i) {
        if (i > 0)
            QThread::msleep(RetryMs);
        burn::burn_disc_write(opts, disc);
        refusal = TakeMessages();
        // A write counts as started when no message came, or when the drive has left idle; a
        // message with the drive still idle is the refusal that is retried.
        if (refusal.isEmpty() || burn::burn_drive_get_status(Handle(), nullptr) != burn::BURN_DRIVE_IDLE)
            return true;
    }
    error = QStringLiteral("the drive did not start writing: %1").arg(refusal);
    return false;
}

bool LibBurnBurner::Library::Grab(const QString &wanted)
{
    // Any grabbed drive is let go first, so at most one is held.
    Release(false);
    QByteArray adr = wanted.toLocal8Bit();
    // libburn's address buffer must hold the text and its terminating zero.
    if (adr.size() >= BURN_DRIVE_ADR_LEN)
        return Fail(QStringLiteral("%1: address too long").arg(wanted));
    if (burn::burn_drive_scan_and_grab(&infos, adr.data(), 1) <= 0) {
        // Reset so Handle() and Release see no drive after a failed grab.
        infos = nullptr;
        return Fail(QStringLiteral("%1: no such drive, or it is busy").arg(wanted));
    }
    // address is set only on success; after a failed grab the earlier address stays.
    address = wanted;
    FillDrive();
    return true;
}

void LibBurnBurner::Library::Release(bool eject)
{
    if (!infos)
        return;
    burn::burn_drive_release(infos[0].drive, eject ? 1 : 0);
    burn::burn_drive_info_free(infos);
    infos = nullptr;
    // address is kept, so the drive can be grabbed again later by it.
    drive = {};
}

void LibBurnBurner::Library::FillDrive()
{
    // Needs a grabbed drive: infos must not be null.
    const burn::burn_drive_info &info = infos[0];
    drive = {};
    drive.address = address;
    drive.vendor = QString::fromLatin1(info.vendor).trimmed();
    drive.product = QString::fromLatin1(info.product).trimmed();
    drive.revision = QString::fromLatin1(info.revision).trimmed();
    int count = 0;
    int list[64] = {};
    char current[64] = {};
    burn::burn_drive_get_all_profiles(info.drive, &count, list, current);
    // count is clamped to the list's 64 entries before it is used.
    const std::vector<int> profiles(list, list + std::clamp(count, 0, 64));
    using C = BurnerCapability;
    drive.Set(C::ReadCdR, info.read_cdr);
    drive.Set(C::ReadCdRw, info.read_cdrw);
    drive.Set(C::ReadDvd, info.read_dvdrom);
    drive.Set(C::ReadDvdR, info.read_dvdr);
    // DVD-RW, DVD+R and DVD+RW come from the drive's profile list instead of the info flags, and
    // the same profile test sets both the read and the write bit.
    drive.Set(C::ReadDvdRw, HasProfile(profiles, {0x13, 0x14}));
    drive.Set(C::ReadDvdRam, info.read_dvdram);
    drive.Set(C::ReadDvdPlusR, HasProfile(profiles, {0x1b, 0x2b}));
    drive.Set(C::ReadDvdPlusRw, HasProfile(profiles, {0x1a}));
    drive.Set(C::WriteCdR, info.write_cdr);
    drive.Set(C::WriteCdRw, info.write_cdrw);
    drive.Set(C::WriteDvdR, info.write_dvdr);
    drive.Set(C::WriteDvdRw, HasProfile(profiles, {0x13, 0x14}));
    drive.Set(C::WriteDvdRam, info.write_dvdram);
    drive.Set(C::WriteDvdPlusR, HasProfile(profiles, {0x1b, 0x2b}));
    drive.Set(C::WriteDvdPlusRw, HasProfile(profiles, {0x1a}));
    // Image files can simulate too, which only the medium's write modes tell.
    burn::burn_multi_caps *caps = nullptr;
    const bool modesSimulate = burn::burn_disc_get_multi_caps(info.drive, burn::BURN_WRITE_NONE, &caps, 0) > 0 && caps
        && caps->might_simulate;
    if (caps)
        burn::burn_disc_free_multi_caps(&caps);
    drive.Set(C::WriteTest, info.write_simulate || modesSimulate);
    burn::burn_write_opts *probe = burn::burn_write_opts_new(info.drive);
    // Underrun protection counts as supported when a throwaway options object accepts it; that
    // object is freed again.
    drive.Set(C::UnderrunProtection, probe && burn::burn_write_opts_set_underrun_proof(probe, 1) == 1);
    if (probe)
        burn::burn_write_opts_free(probe);
}

void LibBurnBurner::Library::FreeJob()
{
    // Each pointer is freed only when set and then cleared, so a second call frees nothing more.
    if (disc)
        burn::burn_disc_free(disc);
    if (opts)
        burn::burn_write_opts_free(opts);
    if (image)
        iso_image_unref(image);
    disc = nullptr;
    opts = nullptr;
    image = nullptr;
    trackSectors.clear();
}

// Two songs of the same file name from different folders get "(2)", "(3)"
// before the extension.
static QString UniqueName(const QString &wanted, QStringList &taken)
{
    QString name = wanted;
    const QFileInfo info(wanted);
    // Names compare without case: with "Song.mp3" taken, "song.MP3" becomes "song (2).MP3", and a
    // third "Song.mp3" becomes "Song (3).mp3". A name without extension gets " (2)" at its end.
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
        name = info.suffix().isEmpty()
            ? QStringLiteral("%1 (%2)").arg(wanted).arg(n)
            : QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
    }
    taken.append(name);
    return name;
}

bool LibBurnBurner::Library::BuildData(const BurnJob &job, burn::burn_session *session)
{
    // The label is cut to 32 characters before it is encoded.
    const QByteArray label = job.volumeLabel.left(32).toLocal8Bit();
    int rc = iso_image_new(label.constData(), &image);
    if (rc < 0)
        return Fail(QStringLiteral("cannot start the file system: %1").arg(IsoError(rc)));
    IsoDir *root = iso_image_get_root(image);
    QStringList taken;
    for (const BurnerFile &file : job.files) {
        // Only the last part of discPath is used, so every file lands in the root, renamed when
        // its name is already taken.
        const QString name = UniqueName(file.discPath.section(QLatin1Char('/'), -1), taken);
        rc = iso_tree_add_new_node(
            image, root, name.toUtf8().constData(), file.source.toLocal8Bit().constData(), nullptr);
        if (rc < 0)
            return Fail(QStringLiteral("%1: %2").arg(file.source, IsoError(rc)));
    }
    IsoWriteOpts *isoOpts = nullptr;
    if (iso_write_opts_new(&isoOpts, 2) < 0)
        return Fail(QStringLiteral("out of memory"));
    iso_write_opts_set_joliet(isoOpts, job.joliet ? 1 : 0);
    iso_write_opts_set_iso_level(isoOpts, 3);
    // The volume label as the member wrote it, not cut down to capitals.
    iso_write_opts_set_relaxed_vol_atts(isoOpts, 1);
    // libisofs counts this buffer in 2048-byte blocks: 4194304 / 2048 = 2048 blocks.
    iso_write_opts_set_fifo_size(isoOpts, BufferBytes / 2048);
    // A session added to an appendable disc starts where the disc's free
    // part starts, and its addresses must count from there.
    int lba = 0;
    int nwa = 0;
    // Relies on opts, made by StartBurn before BuildData. nwa is where the new session starts on
    // an appendable disc; a blank disc keeps the image at block 0.
    if (burn::burn_disc_get_status(Handle()) == burn::BURN_DISC_APPENDABLE
        && burn::burn_disc_track_lba_nwa(Handle(), opts, 0, &lba, &nwa) == 1)
        iso_write_opts_set_ms_block(isoOpts, uint32_t(nwa));
    struct burn_source *isoSource = nullptr;
    rc = iso_image_create_burn_source(image, isoOpts, &isoSource);
    // The options are freed whether or not the source was made.
    iso_write_opts_free(isoOpts);
    if (rc < 0)
        return Fail(QStringLiteral("cannot build the file system: %1").arg(IsoError(rc)));
    // libisofs declares the same struct outside libburn's namespace.
    auto *source = reinterpret_cast<burn::burn_source *>(isoSource);
    // The image's size in 2048-byte sectors, for the progress in State.
    trackSectors.push_back(qint64(source->get_size(source) / 2048));
    // The file system's own ring buffer, filled by its writer thread, is the
    // track's buffer: a second ring buffer of libburn's in front of it took
    // its sectors one by one and waited by sleeping, which made an image
    // file take eight times as long as the bytes take to copy.
    burn::burn_track *track = burn::burn_track_create();
    burn::burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    const bool ok = burn::burn_track_set_source(track, source) == burn::BURN_SOURCE_OK
        && burn::burn_session_add_track(session, track, BURN_POS_END) > 0;
    // Our references to track and source are given up whether or not adding worked.
    burn::burn_track_free(track);
    burn::burn_source_free(source);
    // Since Fail always returns false, this yields ok, or false with error set.
    return ok || Fail(QStringLiteral("cannot set up the data track"));
}

bool LibBurnBurner::Library::BuildAudio(const BurnJob &job, burn::burn_session *session)
{
    for (size_t i = 0; i < job.tracks.size(); ++i) {
        const BurnerTrack &wanted = job.tracks[i];
        // Each track is read through a ring buffer of one-sector chunks; Buffered gives up the
        // plain source's reference.
        burn::burn_source *fifo = Buffered(NewTrackSource(wanted.audio), CdAudioTrack::SectorBytes);
        burn::burn_track *track = burn::burn_track_create();
        burn::burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);
        // The first track has its 2 s before it in any case.
        if (i > 0 || wanted.pregapSectors > 150)
            burn::burn_track_set_pregap_size(track, wanted.pregapSectors > 0 ? wanted.pregapSectors : -1, 0);
        const bool ok = fifo && burn::burn_track_set_source(track, fifo) == burn::BURN_SOURCE_OK
            && burn::burn_session_add_track(session, track, BURN_POS_END) > 0;
        burn::burn_track_free(track);
        if (fifo)
            burn::burn_source_free(fifo);
        // On failure the tracks already added stay in the session; StartBurn frees the whole job.
        if (!ok)
            return Fail(QStringLiteral("cannot set up track %1").arg(i + 1));
        // Counted with its pregap, at least 150 for the first track: a 10000-sector first track
        // with pregap 0 counts 10150, a later one with pregap 0 counts 10000.
        trackSectors.push_back(wanted.audio->Sectors() + std::max(wanted.pregapSectors, i == 0 ? 150 : 0));
    }
    if (!job.cdText.isEmpty()) {
        // A copy, since libburn takes a writable pointer.
        QByteArray packs = job.cdText;
        // The pack count is the bytes divided by 18; a trailing partial pack is not passed.
        if (burn::burn_write_opts_set_leadin_text(
                opts, reinterpret_cast<unsigned char *>(packs.data()), int(packs.size() / 18), 0)
            <= 0)
            return Fail(QStringLiteral("the CD-TEXT was refused"));
    }
    return true;
}

LibBurnBurner::LibBurnBurner()
    : m_lib(std::make_unique<Library>())
{
}

LibBurnBurner::~LibBurnBurner() { Finish(); }

bool LibBurnBurner::Initialize()
{
    // Calls after a successful start do nothing.
    if (m_lib->initialized)
        return true;
    if (!burn::burn_initialize()) {
        m_lib->error = QStringLiteral("the burning library cannot start");
        return false;
    }
    // Complaints are queued for the member's messages; nothing is printed.
    burn::burn_msgs_set_severities(Sorry, Never, Prefix);
    if (iso_init() < 0) {
        // libburn is stopped again, so a failed Initialize leaves neither library running.
        burn::burn_finish();
        m_lib->error = QStringLiteral("the file system library cannot start");
        return false;
    }
    iso_set_msgs_severities(Never, Never, Prefix);
    m_lib->initialized = true;
    return true;
}

void LibBurnBurner::Finish()
{
    if (!m_lib->initialized)
        return;
    // A running burn is cancelled and waited for, polling every 100 ms with no time limit, before
    // its job is freed and the drive released.
    if (m_lib->burning) {
        Cancel();
        while (burn::burn_drive_get_status(m_lib->Handle(), nullptr) != burn::BURN_DRIVE_IDLE)
            QThread::msleep(100);
        m_lib->burning = false;
    }
    m_lib->FreeJob();
    m_lib->Release(false);
    iso_finish();
    burn::burn_finish();
    m_lib->initialized = false;
}

QString LibBurnBurner::Error() const { return m_lib->error; }

std::vector<BurnerDrive> LibBurnBurner::ScanDrives()
{
    std::vector<BurnerDrive> drives;
    // Before Initialize or during a burn the list is empty.
    if (!m_lib->initialized || m_lib->burning)
        return drives;
    const QString selected = m_lib->address;
    // The selected drive is let go for the scan and taken back at the end by its remembered
    // address.
    m_lib->Release(false);
    burn::burn_drive_info *infos = nullptr;
    unsigned count = 0;
    int rc = 0;
    // burn_drive_scan is called again every 10 ms for as long as it returns 0.
    while ((rc = burn::burn_drive_scan(&infos, &count)) == 0)
        QThread::msleep(10);
    QStringList addresses;
    if (rc > 0) {
        for (unsigned i = 0; i < count; ++i) {
            char adr[BURN_DRIVE_ADR_LEN] = {};
            if (burn::burn_drive_get_adr(&infos[i], adr) > 0)
                addresses.append(QString::fromLocal8Bit(adr));
            // Each drive is forgotten right after its address is read, leaving it free for Grab
            // below.
            burn::burn_drive_info_forget(&infos[i], 0);
        }
        burn::burn_drive_info_free(infos);
    }
    // Complaints of the scan are dropped.
    TakeMessages();
    // Each writer is taken once to read what it can; then let go again.
    for (const QString &address : std::as_const(addresses)) {
        // Writers that cannot be grabbed are left out of the list.
        if (m_lib->Grab(address)) {
            drives.push_back(m_lib->drive);
            m_lib->Release(false);
        }
    }
    if (!selected.isEmpty())
        m_lib->Grab(selected);
    return drives;
}

bool LibBurnBurner::SelectDrive(const QString &address)
{
    if (!m_lib->initialized || m_lib->burning) {
        m_lib->error = QStringLiteral("the burner is not ready for another drive");
        return false;
    }
    // A new drive starts with no remembered write speed.
    m_lib->writeSpeed = 0;
    return m_lib->Grab(address);
}

BurnerDrive LibBurnBurner::Drive() const { return m_lib->drive; }

bool LibBurnBurner::MediumReady()
{
    burn::burn_drive *drive = m_lib->Handle();
    if (!drive)
        return false;
    const burn::burn_disc_status status = burn::burn_disc_get_status(drive);
    // Any status but empty, not ready or not grabbed counts as ready, a closed disc included.
    return status != burn::BURN_DISC_EMPTY && status != burn::BURN_DISC_UNREADY && status != burn::BURN_DISC_UNGRABBED;
}

BurnerMedium LibBurnBurner::Medium()
{
    BurnerMedium medium;
    burn::burn_drive *drive = m_lib->Handle();
    if (!drive || !MediumReady())
        return medium;
    medium.present = true;
    int profile = 0;
    char name[80] = {};
    if (burn::burn_disc_get_profile(drive, &profile, name) > 0)
        medium.type = QString::fromLatin1(name);
    const burn::burn_disc_status status = burn::burn_disc_get_status(drive);
    medium.status = status == burn::BURN_DISC_BLANK ? MediumStatus::Empty
        : status == burn::BURN_DISC_APPENDABLE      ? MediumStatus::Appendable
                                                    : MediumStatus::Complete;
    // Free space is asked for only when the disc can take more.
    if (medium.status != MediumStatus::Complete)
        medium.freeBytes = qint64(burn::burn_disc_available_space(drive, nullptr));
    int capacity = 0;
    qint64 used = 0;
    int lba = 0;
    int nwa = 0;
    // Used bytes come from the next writable address on an appendable disc or the read capacity of
    // a closed one, in 2048-byte sectors; a blank disc uses 0. E.g. nwa 100000 gives 204800000
    // bytes used.
    if (medium.status == MediumStatus::Appendable && burn::burn_disc_track_lba_nwa(drive, nullptr, 0, &lba, &nwa) == 1)
        used = qint64(nwa) * 2048;
    else if (medium.status == MediumStatus::Complete && burn::burn_get_read_capacity(drive, &capacity, 0) > 0)
        used = qint64(capacity) * 2048;
    // So the size is what is used plus what is free.
    medium.sizeBytes = used + medium.freeBytes;
    // Complaints of the medium queries are dropped.
    TakeMessages();
    return medium;
}

std::vector<int> LibBurnBurner::WriteSpeeds()
{
    std::vector<int> speeds;
    burn::burn_speed_descriptor *list = nullptr;
    if (!m_lib->Handle() || burn::burn_drive_get_speedlist(m_lib->Handle(), &list) <= 0)
        return speeds;
    for (const burn::burn_speed_descriptor *d = list; d; d = d->next) {
        // Zero and repeated speeds are dropped.
        if (d->write_speed > 0 && std::find(speeds.begin(), speeds.end(), d->write_speed) == speeds.end())
            speeds.push_back(d->write_speed);
    }
    burn::burn_drive_free_speedlist(&list);
    // Reverse iterators sort descending: fastest first.
    std::sort(speeds.rbegin(), speeds.rend());
    return speeds;
}

int LibBurnBurner::MaxWriteSpeed() { return m_lib->Handle() ? burn::burn_drive_get_write_speed(m_lib->Handle()) : 0; }

int LibBurnBurner::MaxReadSpeed()
{
    burn::burn_speed_descriptor *best = nullptr;
    int speed = 0;
    if (m_lib->Handle() && burn::burn_drive_get_best_speed(m_lib->Handle(), 0, &best, 1) > 0 && best)
        speed = best->read_speed;
    // Falls back to the current read speed when the speed list gives none.
    return speed > 0 ? speed : ReadSpeed();
}

int LibBurnBurner::ReadSpeed() { return m_lib->Handle() ? burn::burn_drive_get_read_speed(m_lib->Handle()) : 0; }

bool LibBurnBurner::SetReadSpeed(int kBps)
{
    if (!m_lib->Handle())
        return false;
    // The remembered write speed is passed along so the write speed set for the burn stays.
    burn::burn_drive_set_speed(m_lib->Handle(), kBps, m_lib->writeSpeed);
    return true;
}

void LibBurnBurner::Eject()
{
    const QString address = m_lib->address;
    // State calls this after clearing burning, so the eject after a burn goes through.
    if (m_lib->burning || address.isEmpty())
        return;
    m_lib->Release(true);
    m_lib->address = address; // taken again when next asked for
}

bool LibBurnBurner::StartBurn(const BurnJob &job)
{
    Library &lib = *m_lib;
    if (lib.burning)
        return lib.Fail(QStringLiteral("a burn is running"));
    // After Eject the drive is grabbed again here by its remembered address.
    if (!lib.Handle() && (lib.address.isEmpty() || !lib.Grab(lib.address)))
        return lib.Fail(QStringLiteral("no drive selected"));
    burn::burn_drive *drive = lib.Handle();
    const burn::burn_disc_status status = burn::burn_disc_get_status(drive);
    // Only blank or appendable media are written.
    if (status != burn::BURN_DISC_BLANK && status != burn::BURN_DISC_APPENDABLE)
        return lib.Fail(QStringLiteral("the medium is not writable (none, or closed)"));
    if ((job.kind == BurnKind::Data && job.files.empty()) || (job.kind == BurnKind::Audio && job.tracks.empty()))
        return lib.Fail(QStringLiteral("nothing to burn"));
    // Leftovers of an earlier job are freed and old messages drained, so Fail reports only this
    // job's complaints.
    lib.FreeJob();
    TakeMessages();
    // opts must exist before BuildData, which reads the next writable address with it.
    lib.opts = burn::burn_write_opts_new(drive);
    lib.disc = burn::burn_disc_create();
    burn::burn_session *session = burn::burn_session_create();
    burn::burn_disc_add_session(lib.disc, session, BURN_POS_END);
    burn::burn_session_free(session); // the disc holds its reference
    burn::burn_write_opts_set_perform_opc(lib.opts, job.performOpc ? 1 : 0);
    burn::burn_write_opts_set_underrun_proof(lib.opts, job.underrunProtection ? 1 : 0);
    burn::burn_write_opts_set_simulate(lib.opts, job.simulate ? 1 : 0);
    // Without finalize the session is written as multi-session, leaving the disc appendable.
    burn::burn_write_opts_set_multi(lib.opts, job.finalize ? 0 : 1);
    lib.writeSpeed = job.speedKBps;
    // The read speed is left to the drive (0); per BurnJob a write speed of 0 is the drive's
    // maximum.
    burn::burn_drive_set_speed(drive, 0, job.speedKBps);
    const bool built = job.kind == BurnKind::Data ? lib.BuildData(job, session) : lib.BuildAudio(job, session);
    if (!built) {
        lib.FreeJob();
        return false;
    }
    char reasons[BURN_REASONS_LEN] = {};
    // Audio discs are always written session-at-once; data discs get the type libburn picks for
    // this disc, with its reasons when none fits.
    if (job.kind == BurnKind::Audio)
        burn::burn_write_opts_set_write_type(lib.opts, burn::BURN_WRITE_SAO, burn::BURN_BLOCK_SAO);
    else if (burn::burn_write_opts_auto_write_type(lib.opts, lib.disc, reasons, 0) == burn::BURN_WRITE_NONE) {
        lib.FreeJob();
        return lib.Fail(QStringLiteral("the drive cannot write this: %1").arg(QString::fromLocal8Bit(reasons)));
    }
    // A last check of options and disc against the medium before writing starts.
    if (burn::burn_precheck_write(lib.opts, lib.disc, reasons, 0) <= 0) {
        lib.FreeJob();
        return lib.Fail(QStringLiteral("the drive cannot write this: %1").arg(QString::fromLocal8Bit(reasons)));
    }
    lib.ejectAfter = job.eject;
    if (!lib.Write()) {
        lib.FreeJob();
        return false;
    }
    // The state is reset only once writing has started, so a refused start leaves the previous
    // result in State.
    lib.last = {};
    lib.last.running = true;
    lib.burning = true;
    return true;
}

BurnerState LibBurnBurner::State()
{
    Library &lib = *m_lib;
    // Between burns the recorded state is returned unchanged.
    if (!lib.burning)
        return lib.last;
    burn::burn_progress progress {};
    const burn::burn_drive_status status = burn::burn_drive_get_status(lib.Handle(), &progress);
    if (status != burn::BURN_DRIVE_IDLE) {
        const qint64 total = std::accumulate(lib.trackSectors.begin(), lib.trackSectors.end(), qint64(0));
        // progress.track is clamped into the job's tracks so the sums stay in range.
        const int track = std::clamp(progress.track, 0, std::max(0, int(lib.trackSectors.size()) - 1));
        const qint64 before = std::accumulate(lib.trackSectors.begin(), lib.trackSectors.begin() + track, qint64(0));
        // E.g. tracks of 10150 and 8000 sectors with progress at sector 2000 of track 1: done is
        // 12150 of 18150, about 66.9%.
        const qint64 done = before
            + std::clamp<qint64>(progress.sector, 0, lib.trackSectors.empty() ? 0 : lib.trackSectors[size_t(track)]);
        lib.last.track = track;
        lib.last.percent = total > 0 ? std::min(100.0, 100.0 * double(done) / double(total)) : 0.0;
        return lib.last;
    }
    lib.burning = false;
    lib.last.running = false;
    // Once the drive is idle, wrote_well decides; a failure takes libburn's newest complaint as
    // its text.
    lib.last.failed = !burn::burn_drive_wrote_well(lib.Handle());
    if (lib.last.failed) {
        const QString detail = TakeMessages();
        lib.last.error = detail.isEmpty() ? QStringLiteral("the burn failed") : detail;
    } else {
        lib.last.percent = 100;
        TakeMessages();
    }
    // The job is freed at once, but last keeps the final percent and track.
    lib.FreeJob();
    // Eject goes through here because burning is already false.
    if (lib.ejectAfter)
        Eject();
    return lib.last;
}

void LibBurnBurner::Cancel()
{
    // Only asks the drive to stop; the burn ends later, which State or Finish sees when the drive
    // reads idle.
    if (m_lib->burning && m_lib->Handle())
        burn::burn_drive_cancel(m_lib->Handle());
}

} // namespace wc
