/*
 * Adapts a LibBurnBurner so tests can burn onto an image file instead of a real drive. Every
 * IBurner call except ScanDrives is passed straight through to the wrapped burner. ScanDrives
 * selects the "stdio:" address built from the image path and reports that single drive, or an
 * empty list if the selection fails. The drive list therefore never depends on the drives the
 * machine has.
 */
#pragma once

#include "burning/LibBurnBurner.h"

namespace wc::test {

// libburn with an image file as its only writer: the scan that finds no
// drive on a test machine lists libburn's stdio: pseudo-drive instead.
class ImageDriveBurner final : public IBurner {
public:
    // For an image "/tmp/t/disc.iso" the address becomes "stdio:/tmp/t/disc.iso".
    explicit ImageDriveBurner(const QString &image)
        : m_address(QStringLiteral("stdio:") + image)
    {
    }

    bool Initialize() override { return m_burner.Initialize(); }
    void Finish() override { m_burner.Finish(); }
    QString Error() const override { return m_burner.Error(); }
    std::vector<BurnerDrive> ScanDrives() override
    {
        // The scan selects the drive itself, so that drive is already selected for the calls after
        // the scan; a failed selection yields no writer at all.
        if (!m_burner.SelectDrive(m_address))
            return {};
        return {m_burner.Drive()};
    }
    bool SelectDrive(const QString &address) override { return m_burner.SelectDrive(address); }
    BurnerDrive Drive() const override { return m_burner.Drive(); }
    bool MediumReady() override { return m_burner.MediumReady(); }
    BurnerMedium Medium() override { return m_burner.Medium(); }
    std::vector<int> WriteSpeeds() override { return m_burner.WriteSpeeds(); }
    int MaxWriteSpeed() override { return m_burner.MaxWriteSpeed(); }
    int MaxReadSpeed() override { return m_burner.MaxReadSpeed(); }
    int ReadSpeed() override { return m_burner.ReadSpeed(); }
    bool SetReadSpeed(int kBps) override { return m_burner.SetReadSpeed(kBps); }
    void Eject() override { m_burner.Eject(); }
    bool StartBurn(const BurnJob &job) override { return m_burner.StartBurn(job); }
    BurnerState State() override { return m_burner.State(); }
    void Cancel() override { m_burner.Cancel(); }

private:
    QString m_address;
    LibBurnBurner m_burner;
};

} // namespace wc::test
