#include "recorder/engine/DeviceFactory.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/NullOutputDevice.h"
#include "recorder/engine/SignalCaptureSource.h"

#include "EngineTestKit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

using namespace wc::engine;
using wc::test::LibraryMapped;
using wc::test::RunCurrentTestAlone;
using wc::test::RunningAlone;

TEST(OutputDevices, FirstIsNoSoundAndIndicesAreDense)
{
    const QList<DeviceInfo> devices = OutputDevices();
    ASSERT_FALSE(devices.isEmpty());
    EXPECT_EQ(devices.first().index, 0);
    EXPECT_EQ(devices.first().name, QStringLiteral("No sound"));
    for (int i = 0; i < devices.size(); ++i)
        EXPECT_EQ(devices[i].index, i);
}

TEST(OutputDevices, BadIndexGivesNullWithDeviceError)
{
    const int beyond = int(OutputDevices().size());
    for (int index : {-1, beyond, beyond + 7}) {
        ClearLastError();
        EXPECT_EQ(CreateOutputDevice(index), nullptr) << index;
        EXPECT_EQ(LastError(), EngineError::Device) << index;
    }
}

// A recorder that plays to "No sound" never needs PortAudio, nor ALSA's
// plugins, JACK and Berkeley DB behind it; only a look at the sound cards
// loads it.
TEST(OutputDevices, NoSoundNeedsNoSoundCardLibrary)
{
    if (!RunningAlone()) {
        EXPECT_TRUE(RunCurrentTestAlone());
        return;
    }
    ASSERT_FALSE(LibraryMapped("libportaudio"));
    EXPECT_EQ(NoSoundDevice().index, 0);
    auto device = CreateOutputDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Open(44100, 2));
    const std::vector<float> block(441 * 2, 0.25f);
    EXPECT_TRUE(device->Write(block.data(), 441));
    device->Close();
    EXPECT_FALSE(LibraryMapped("libportaudio"));
    // The check sees the library once it is there (it is installed wherever
    // this builds).
    EXPECT_EQ(OutputDevices().first().name, NoSoundDevice().name);
    EXPECT_TRUE(LibraryMapped("libportaudio"));
}

// A machine without PortAudio (or with a broken one) still records and plays
// to "No sound", and offers nothing else.
TEST(OutputDevices, WithoutTheLibraryOnlyNoSoundIsOffered)
{
    if (!RunningAlone()) {
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("libportaudio.so.2")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.close();
        EXPECT_TRUE(RunCurrentTestAlone({QStringLiteral("LD_LIBRARY_PATH=") + dir.path()}));
        return;
    }
    const QList<DeviceInfo> devices = OutputDevices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.first().name, NoSoundDevice().name);
    EXPECT_EQ(LastError(), EngineError::Init);
    EXPECT_TRUE(LastErrorDetail().contains(QStringLiteral("libportaudio"))) << LastErrorDetail().toStdString();
    EXPECT_TRUE(CaptureDevices().isEmpty());
    ClearLastError();
    EXPECT_EQ(CreateOutputDevice(1), nullptr);
    EXPECT_EQ(LastError(), EngineError::Device);
    auto device = CreateOutputDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->Open(44100, 2));
}

TEST(NullOutputDevice, PacedTakesAsLongAsTheAudioLasts)
{
    auto device = CreateOutputDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Open(8000, 2));
    std::vector<float> block(800 * 2, 0.25f); // 100 ms
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(device->Write(block.data(), 800));
    // Only a lower bound: pacing may run late on a busy machine, never early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    device->Close();
}

TEST(NullOutputDevice, UnpacedCountsFramesAndWantsOpening)
{
    NullOutputDevice device(false);
    std::vector<float> block(44100 * 2, 0.0f);
    EXPECT_FALSE(device.Write(block.data(), 44100));
    EXPECT_EQ(LastError(), EngineError::Init);
    ASSERT_TRUE(device.Open(44100, 2));
    for (int i = 0; i < 600; ++i) // ten minutes of audio, at once
        ASSERT_TRUE(device.Write(block.data(), 44100));
    EXPECT_EQ(device.FramesWritten(), 600LL * 44100);
}

TEST(CaptureDevices, EveryDeviceHasItsOneLineAndBadIndicesFail)
{
    const QList<CaptureDeviceInfo> devices = CaptureDevices();
    for (int i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i].index, i);
        EXPECT_EQ(devices[i].lines, QStringList {QStringLiteral("Input")});
    }
    ClearLastError();
    EXPECT_EQ(CreateCaptureSource(int(devices.size())), nullptr);
    EXPECT_EQ(LastError(), EngineError::Device);
}

TEST(SignalCaptureSource, DeliversTheSignalInPeriodsUntilTheCallbackSaysStop)
{
    // A ramp, so order and completeness show.
    const int rate = 1000;
    std::vector<float> signal(2500 * 2);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(i);
    struct Case {
        int channels;
        bool loop;
    };
    for (const Case c : {Case {2, false}, Case {2, true}, Case {1, false}}) {
        SignalCaptureSource source(signal, 2, c.loop, false);
        std::mutex mutex;
        std::vector<float> got;
        int periods = 0;
        ASSERT_TRUE(source.Start(rate, c.channels, 100, [&](const float *data, int frames) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(frames, 100);
            got.insert(got.end(), data, data + frames * c.channels);
            return ++periods < 40;
        }));
        // The callback ends the capture after 40 periods; Stop joins.
        while (source.Periods() < 40)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source.Stop();
        std::lock_guard lock(mutex);
        ASSERT_EQ(got.size(), size_t(4000 * c.channels));
        for (size_t f = 0; f < 4000; ++f) {
            const size_t src = c.loop ? f % 2500 : f;
            float want[2] = {0, 0};
            if (src < 2500) {
                want[0] = float(src * 2);
                want[1] = float(src * 2 + 1);
            }
            if (c.channels == 2) {
                ASSERT_EQ(got[f * 2], want[0]) << f;
                ASSERT_EQ(got[f * 2 + 1], want[1]) << f;
            } else {
                ASSERT_EQ(got[f], (want[0] + want[1]) / 2) << f;
            }
        }
    }
}

TEST(SignalCaptureSource, StopEndsAPacedCaptureAndNoCallbackFollows)
{
    SignalCaptureSource source(std::vector<float>(1000, 0.5f), 1, true, true);
    std::atomic<bool> stopped {false};
    std::atomic<int> afterStop {0};
    ASSERT_TRUE(source.Start(8000, 1, 10, [&](const float *, int) {
        if (stopped.load())
            ++afterStop;
        return true;
    }));
    while (source.Periods() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    source.Stop();
    stopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(afterStop.load(), 0);
}

// Output and capture devices are numbered separately, so line recording
// finds its capture device by the sound card's name, not by number.
TEST(CaptureDeviceFor, TakesTheSameSoundCardElseTheDefault)
{
    const QList<wc::engine::CaptureDeviceInfo> captures {
        {0, QStringLiteral("USB Audio CODEC: Audio (hw:2,0)"), {}},
        {1, QStringLiteral("HDA Intel PCH: ALC892 Analog (hw:0,0)"), {}},
        {2, QStringLiteral("pulse"), {}},
    };
    const struct {
        const char *output;
        int expected;
    } cases[] = {
        {"HDA Intel PCH: ALC892 Digital (hw:0,1)", 1}, // same card, other device
        {"USB Audio CODEC: Audio (hw:2,0)", 0},
        {"pulse", 2},
        {"HDMI: Generic (hw:1,3)", 0}, // card without capture: the default
        {"No sound", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wc::engine::CaptureDeviceFor(QString::fromLatin1(c.output), captures), c.expected) << c.output;
    EXPECT_EQ(wc::engine::CaptureDeviceFor(QStringLiteral("pulse"), {}), -1);
    EXPECT_EQ(wc::engine::SoundCardOf(QStringLiteral("HDA Intel PCH: ALC892 Analog (hw:0,0)")), "hw:0");
    EXPECT_EQ(wc::engine::SoundCardOf(QStringLiteral("Card: Device")), "Card");
}
