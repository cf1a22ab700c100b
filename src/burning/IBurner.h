#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace wc {

class CdAudioTrack;

// What a writer can do, one bit each, in the order the information dialog
// shows them.
enum class BurnerCapability {
    ReadCdR,
    ReadCdRw,
    ReadDvd,
    ReadDvdR,
    ReadDvdRw,
    ReadDvdRam,
    ReadDvdPlusR,
    ReadDvdPlusRw,
    WriteCdR,
    WriteCdRw,
    WriteDvdR,
    WriteDvdRw,
    WriteDvdRam,
    WriteDvdPlusR,
    WriteDvdPlusRw,
    WriteTest,
    UnderrunProtection,
};
constexpr int BurnerCapabilityCount = 17;

struct BurnerDrive {
    QString address; // "/dev/sr0", "stdio:/tmp/disc.iso"
    QString vendor;
    QString product;
    QString revision;
    unsigned capabilities = 0; // bit n = BurnerCapability n

    bool Can(BurnerCapability c) const { return (capabilities >> unsigned(c)) & 1u; }
    void Set(BurnerCapability c, bool on)
    {
        capabilities = on ? (capabilities | (1u << unsigned(c))) : (capabilities & ~(1u << unsigned(c)));
    }
    // "/dev/sr0 (VENDOR PRODUCT)" as the writer list shows it.
    QString DisplayName() const
    {
        const QString model = (vendor.trimmed() + QLatin1Char(' ') + product.trimmed()).trimmed();
        return model.isEmpty() ? address : QStringLiteral("%1 (%2)").arg(address, model);
    }
};

// Status of the medium as the medium information reports it.
enum class MediumStatus { Empty = 0, Appendable = 1, Complete = 2 };

struct BurnerMedium {
    bool present = false;
    QString type; // "CD-R", "DVD+RW", "stdio file"
    MediumStatus status = MediumStatus::Complete;
    qint64 sizeBytes = 0;
    qint64 freeBytes = 0;
    bool IsCd() const { return type.contains(QLatin1String("CD")); }
};

// A song file on a data disc, under its name on the disc.
struct BurnerFile {
    QString source;   // full path
    QString discPath; // "/Song.mp3"
};

struct BurnerTrack {
    std::shared_ptr<CdAudioTrack> audio;
    int pregapSectors = 150; // silence before the track, 75 per second
};

enum class BurnKind { Audio, Data };

// Everything one burn writes, and how.
struct BurnJob {
    BurnKind kind = BurnKind::Data;
    std::vector<BurnerFile> files;   // data disc
    std::vector<BurnerTrack> tracks; // audio disc, in order
    QByteArray cdText;               // packs of 18 bytes for the lead-in, or empty
    QString volumeLabel;             // data disc
    bool joliet = true;
    bool finalize = true; // false: the disc stays appendable
    bool simulate = false;
    bool underrunProtection = true;
    bool performOpc = false;
    bool eject = false;
    int speedKBps = 0; // 1000 bytes/s; 0 the drive's maximum
};

// Where a running burn stands.
struct BurnerState {
    bool running = false;
    double percent = 0;  // of the whole job
    int track = 0;       // 0-based, of the track being written
    bool failed = false; // once ended
    QString error;       // what went wrong, once ended with failure
};

// The burning library under the burn component: drives, media, speeds and
// the writing of one job. Implementations: LibBurnBurner (libburn and
// libisofs) and the fake of the tests.
//
// Threads: one thread calls everything (the component's). Scans, drive
// selection and medium reads block for as long as the drive takes
// (seconds); StartBurn returns at once and the burn runs on the library's
// threads until State() tells it ended.
class IBurner {
public:
    virtual ~IBurner() = default;

    // Starts the library. False with the reason in Error().
    virtual bool Initialize() = 0;
    // Ends any burn, releases the drive and stops the library.
    virtual void Finish() = 0;
    virtual QString Error() const = 0;

    // The writers of the system (no pseudo-drives). Releases the selected
    // drive first.
    virtual std::vector<BurnerDrive> ScanDrives() = 0;
    // Takes a drive by address: a listed writer, or "stdio:PATH" for an
    // image file. False with Error() when it cannot be had.
    virtual bool SelectDrive(const QString &address) = 0;
    // The selected drive, filled as far as it answered; empty address
    // when none is selected.
    virtual BurnerDrive Drive() const = 0;
    virtual bool MediumReady() = 0;
    virtual BurnerMedium Medium() = 0;
    // Write speeds the drive offers for the medium, fastest first, in
    // kB/s (1000 bytes/s); and read speeds.
    virtual std::vector<int> WriteSpeeds() = 0;
    virtual int MaxWriteSpeed() = 0;
    virtual int MaxReadSpeed() = 0;
    virtual int ReadSpeed() = 0;
    virtual bool SetReadSpeed(int kBps) = 0;
    virtual void Eject() = 0;

    // Starts writing the job to the selected drive's medium. False with
    // Error() when it cannot start.
    virtual bool StartBurn(const BurnJob &job) = 0;
    virtual BurnerState State() = 0;
    // Asks a running burn to stop; State() tells when it has.
    virtual void Cancel() = 0;
};

} // namespace wc
