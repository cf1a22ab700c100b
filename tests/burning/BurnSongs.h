#pragma once

// Songs and a burn component over the fake burner, for the burning tests.

#include "burning/BurningSDK.h"
#include "burning/FakeBurner.h"
#include "gain/GainSongs.h"

#include <functional>
#include <memory>

namespace wc::test {

// A WAV of `seconds` of a tone, 16-bit, at the rate and channel count
// given: its samples are what a CD track of it must hold.
inline QString MakeWav(const QString &path, double seconds, int rate = 44100, int channels = 2, int frequency = 440)
{
    QDir().mkpath(QFileInfo(path).path());
    RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds), "-af",
            "volume=0.8", "-ar", QString::number(rate), "-ac", QString::number(channels), "-c:a", "pcm_s16le", path});
    return path;
}

// The sample bytes of a 16-bit WAV (its "data" chunk).
inline QByteArray WavSamples(const QString &path)
{
    const QByteArray wav = TempDir::read(path);
    const qsizetype at = wav.indexOf("data", 12);
    return at < 0 ? QByteArray() : wav.mid(at + 8);
}

// A burn component whose burner is a fake set up by `configure` on each
// activation; the log outlives the burner.
struct FakeSdk {
    explicit FakeSdk(std::function<void(FakeBurner &)> configure = {})
        : log(std::make_shared<FakeBurnerLog>())
        , sdk(nullptr, [this, configure] {
            auto burner = CdWriter(log);
            if (configure)
                configure(*burner);
            return burner;
        })
    {
    }
    // Active, with the fake's first drive selected and a project of `type`.
    void Ready(int type)
    {
        sdk.SetActive(true);
        ASSERT_TRUE(sdk.Active()) << sdk.ErrorText().toStdString();
        ASSERT_TRUE(sdk.ReadDevices());
        ASSERT_GE(sdk.DeviceCount(), 1);
        ASSERT_TRUE(sdk.SelectDevice(sdk.DeviceAddress(1)));
        ASSERT_TRUE(sdk.CreateProject(type));
    }

    std::shared_ptr<FakeBurnerLog> log;
    TBurningSDK sdk;
};

} // namespace wc::test
