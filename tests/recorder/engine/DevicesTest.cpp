#include "recorder/engine/DeviceFactory.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/NullOutputDevice.h"
#include "recorder/engine/OutputLatency.h"
#include "recorder/engine/PortAudioOutputDevice.h"
#include "recorder/engine/SignalCaptureSource.h"

#include "EngineTestKit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

TEST(OutputLatency, SuggestionStaysWithinWhatTheCardCanDo)
{
    struct Case {
        OutputLatency latency;
        double low, high, expected;
    };
    const Case cases[] = {
        {OutputLatency::Smooth, 0.0087, 0.0464, 0.0464},
        {OutputLatency::Responsive, 0.0087, 0.0464, kResponsiveOutputLatencySeconds},
        // A card that cannot go as low gets its own lowest queue.
        {OutputLatency::Responsive, 0.040, 0.100, 0.040},
        // A card whose smooth queue is shorter still keeps that one.
        {OutputLatency::Responsive, 0.005, 0.012, 0.012},
        // Defaults given the wrong way round are taken as a range.
        {OutputLatency::Smooth, 0.050, 0.020, 0.050},
        {OutputLatency::Responsive, 0.050, 0.020, 0.050},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(SuggestedOutputLatency(c.latency, c.low, c.high), c.expected)
            << int(c.latency) << " " << c.low << " " << c.high;
}

// An effect turned while a player plays reaches the next 20 ms block, which
// then waits behind the card's queue: the queue a responsive output really
// gets must leave that within 50 ms. ALSA's null device stands in for a card
// (this machine may have none); it reports the queue it was set up with.
TEST(OutputLatency, ResponsiveCardOutputIsHeardWithin50Ms)
{
    if (!RunningAlone()) {
        QTemporaryDir home;
        QFile config(home.filePath(QStringLiteral(".asoundrc")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("pcm.!default {\n    type null\n}\n");
        config.close();
        EXPECT_TRUE(RunCurrentTestAlone({QStringLiteral("HOME=") + home.path()}));
        return;
    }
    const QList<DeviceInfo> devices = OutputDevices();
    const auto card = std::find_if(devices.begin(), devices.end(),
        [](const DeviceInfo &device) { return device.name.startsWith(QLatin1String("default")); });
    ASSERT_NE(card, devices.end()) << "ALSA's null device was not listed";

    double queue[2] = {};
    for (const OutputLatency latency : {OutputLatency::Smooth, OutputLatency::Responsive}) {
        auto device = CreateOutputDevice(card->index, latency);
        auto *portAudio = dynamic_cast<PortAudioOutputDevice *>(device.get());
        ASSERT_NE(portAudio, nullptr);
        ASSERT_TRUE(portAudio->Open(44100, 2)) << LastErrorDetail().toStdString();
        queue[int(latency)] = portAudio->LatencySeconds();
        portAudio->Close();
        EXPECT_EQ(portAudio->LatencySeconds(), 0.0);
    }
    std::fprintf(stderr, "queue at the card: smooth %.1f ms, responsive %.1f ms\n", queue[0] * 1000, queue[1] * 1000);
    EXPECT_GT(queue[int(OutputLatency::Responsive)], 0.0);
    EXPECT_LE(0.020 + queue[int(OutputLatency::Responsive)], 0.050);
    EXPECT_LE(queue[int(OutputLatency::Responsive)], queue[int(OutputLatency::Smooth)]);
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
