#pragma once

#include "burning/IBurner.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace wc::test {

// What a fake burner was given and did, kept beyond the burner's life (the
// component destroys its burner on deactivation).
struct FakeBurnerLog {
    std::vector<BurnJob> jobs;          // every job started
    std::vector<QByteArray> trackAudio; // the bytes read from each audio track of the last job
    QStringList calls;                  // "Initialize", "Select /dev/sr0", "Cancel", ...
    std::vector<int> readSpeedsSet;
};

// A burner without a drive: drives, medium and speeds as the test sets
// them; a job's audio tracks are read to their end when it starts (as a
// drive would read them), and the burn runs through `polls` state queries.
class FakeBurner final : public IBurner {
public:
    explicit FakeBurner(std::shared_ptr<FakeBurnerLog> log);

    std::vector<BurnerDrive> drives;
    BurnerMedium medium;
    std::vector<int> writeSpeeds;
    // Read speeds the drive accepts; a set speed snaps down to one of them.
    std::vector<int> readSpeeds;
    bool initializeFails = false;
    bool startFails = false;
    bool burnFails = false;
    int polls = 3;

    bool Initialize() override;
    void Finish() override;
    QString Error() const override { return m_error; }
    std::vector<BurnerDrive> ScanDrives() override { return drives; }
    bool SelectDrive(const QString &address) override;
    BurnerDrive Drive() const override { return m_drive; }
    bool MediumReady() override { return medium.present; }
    BurnerMedium Medium() override { return medium; }
    std::vector<int> WriteSpeeds() override { return writeSpeeds; }
    int MaxWriteSpeed() override { return writeSpeeds.empty() ? 0 : writeSpeeds.front(); }
    int MaxReadSpeed() override { return readSpeeds.empty() ? 0 : readSpeeds.front(); }
    int ReadSpeed() override { return m_readSpeed; }
    bool SetReadSpeed(int kBps) override;
    void Eject() override { m_log->calls.append(QStringLiteral("Eject")); }
    bool StartBurn(const BurnJob &job) override;
    BurnerState State() override;
    void Cancel() override;

private:
    std::shared_ptr<FakeBurnerLog> m_log;
    QString m_error;
    BurnerDrive m_drive;
    int m_readSpeed = 0;
    BurnerState m_state;
    int m_pollsLeft = 0;
    bool m_cancelled = false;
};

// A drive as a test wants it: every capability but those named off.
BurnerDrive FakeDrive(const QString &address, std::initializer_list<BurnerCapability> without = {});
// An empty CD-R of 700 MB.
BurnerMedium BlankCd();
// The burner most tests start from: one writer /dev/sr0 with every
// capability, an empty CD-R in it, four write and three read speeds.
std::unique_ptr<FakeBurner> CdWriter(std::shared_ptr<FakeBurnerLog> log);

} // namespace wc::test
