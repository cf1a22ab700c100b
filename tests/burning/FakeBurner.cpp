/*
 * A burner with no drive behind it, for tests: every call, read speed asked for and job started is
 * appended to the shared log, and a burn is played out over `polls` calls to State. StartBurn
 * drains each audio track into the log and arms the countdown; State then reports a rising percent
 * until the countdown runs out or Cancel was called, and ends with 100 or with a failure. The
 * helpers build a drive with every capability, a blank CD-R and the usual single-writer burner
 * from those parts.
 */
#include "burning/FakeBurner.h"

#include "burning/CdAudioTrack.h"

#include <algorithm>

namespace wc::test {

FakeBurner::FakeBurner(std::shared_ptr<FakeBurnerLog> log)
    : m_log(std::move(log))
{
}

bool FakeBurner::Initialize()
{
    m_log->calls.append(QStringLiteral("Initialize"));
    if (initializeFails)
        m_error = QStringLiteral("the fake library will not start");
    // Until a speed is set, the drive reads at the last listed speed: 4234 for CdWriter's list.
    m_readSpeed = readSpeeds.empty() ? 0 : readSpeeds.back();
    return !initializeFails;
}

void FakeBurner::Finish() { m_log->calls.append(QStringLiteral("Finish")); }

bool FakeBurner::SelectDrive(const QString &address)
{
    m_log->calls.append(QStringLiteral("Select ") + address);
    for (const BurnerDrive &drive : drives) {
        if (drive.address == address) {
            m_drive = drive;
            return true;
        }
    }
    m_error = QStringLiteral("%1: no such drive").arg(address);
    return false;
}

bool FakeBurner::SetReadSpeed(int kBps)
{
    m_log->readSpeedsSet.push_back(kBps);
    // The drive takes the fastest of its speeds not above the one asked for.
    int taken = readSpeeds.empty() ? kBps : readSpeeds.back();
    for (int speed : readSpeeds) {
        if (speed <= kBps)
            taken = std::max(taken, speed);
    }
    m_readSpeed = taken;
    return true;
}

bool FakeBurner::StartBurn(const BurnJob &job)
{
    m_log->jobs.push_back(job);
    if (startFails) {
        m_error = QStringLiteral("the fake drive will not start");
        return false;
    }
    m_log->trackAudio.clear();
    for (const BurnerTrack &track : job.tracks) {
        QByteArray audio;
        // Reads four audio sectors at a time until Read returns zero or less, so each track ends
        // up whole in the log.
        char block[CdAudioTrack::SectorBytes * 4];
        int read = 0;
        while ((read = track.audio->Read(block, int(sizeof block))) > 0)
            audio.append(block, read);
        m_log->trackAudio.push_back(audio);
    }
    // Clears the previous burn's failure, error text and percent, so a second job starts fresh.
    m_state = {};
    m_state.running = true;
    m_pollsLeft = polls;
    m_cancelled = false;
    return true;
}

BurnerState FakeBurner::State()
{
    if (!m_state.running)
        return m_state;
    if (m_cancelled || --m_pollsLeft <= 0) {
        m_state.running = false;
        m_state.failed = m_cancelled || burnFails;
        m_state.error
            = m_cancelled ? QStringLiteral("cancelled") : (burnFails ? QStringLiteral("write error") : QString());
        // A failed burn keeps the percent it had reached; only a burn that succeeds jumps to 100.
        m_state.percent = m_state.failed ? m_state.percent : 100;
        return m_state;
    }
    m_state.percent = 100.0 * (polls - m_pollsLeft) / polls;
    return m_state;
}

void FakeBurner::Cancel()
{
    m_log->calls.append(QStringLiteral("Cancel"));
    m_cancelled = true;
}

BurnerDrive FakeDrive(const QString &address, std::initializer_list<BurnerCapability> without)
{
    BurnerDrive drive;
    drive.address = address;
    drive.vendor = QStringLiteral("FAKE");
    drive.product = QStringLiteral("WRITER 52X");
    drive.revision = QStringLiteral("1.00");
    // One bit per capability, all set; e.g. five capabilities give 0b11111.
    drive.capabilities = (1u << BurnerCapabilityCount) - 1;
    for (BurnerCapability c : without)
        drive.Set(c, false);
    return drive;
}

std::unique_ptr<FakeBurner> CdWriter(std::shared_ptr<FakeBurnerLog> log)
{
    auto burner = std::make_unique<FakeBurner>(std::move(log));
    burner->drives = {FakeDrive(QStringLiteral("/dev/sr0"))};
    burner->medium = BlankCd();
    // The first entry is the fastest as far as MaxWriteSpeed is concerned, since it returns
    // front().
    burner->writeSpeeds = {7056, 5645, 4234, 1764};
    burner->readSpeeds = {8467, 7056, 4234};
    return burner;
}

BurnerMedium BlankCd()
{
    BurnerMedium medium;
    medium.present = true;
    medium.type = QStringLiteral("CD-R");
    medium.status = MediumStatus::Empty;
    // 359847 sectors of 2048 bytes, 736966656 bytes in all.
    medium.sizeBytes = medium.freeBytes = 359847LL * 2048;
    return medium;
}

} // namespace wc::test
