#pragma once

#include "burning/IBurner.h"

#include <memory>

namespace wc {

// The burner over libburn (drives, media, writing) and libisofs (the file
// system of data discs, built while it is written). Audio tracks are read
// from their CdAudioTrack through a ring buffer of libburn, so the decoder
// works ahead of the drive on a thread of its own.
//
// Threads: as IBurner. libburn itself is process-wide: one LibBurnBurner
// at a time.
class LibBurnBurner final : public IBurner {
public:
    LibBurnBurner();
    ~LibBurnBurner() override;

    bool Initialize() override;
    void Finish() override;
    QString Error() const override;

    std::vector<BurnerDrive> ScanDrives() override;
    bool SelectDrive(const QString &address) override;
    BurnerDrive Drive() const override;
    bool MediumReady() override;
    BurnerMedium Medium() override;
    std::vector<int> WriteSpeeds() override;
    int MaxWriteSpeed() override;
    int MaxReadSpeed() override;
    int ReadSpeed() override;
    bool SetReadSpeed(int kBps) override;
    void Eject() override;

    bool StartBurn(const BurnJob &job) override;
    BurnerState State() override;
    void Cancel() override;

private:
    struct Library;
    std::unique_ptr<Library> m_lib;
};

} // namespace wc
