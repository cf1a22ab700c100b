/*
 * Tests for Channel, which pulls audio from a file or network decoder, passes it through effects,
 * volume and tempo, and writes it to an output device on its own thread while reporting end, error
 * and metadata through syncs. File tests build WAV or MP3 sines in a temporary directory and open
 * them with FileChannel; stream tests use a local test radio server. RecordingOutput keeps every
 * written sample and SyncLog lets a test block until a given number of "ended" reports.
 */
#include "recorder/engine/Channel.h"
#include "recorder/engine/DeviceFactory.h"
#include "recorder/engine/NullOutputDevice.h"

#include "ChannelTestKit.h"
#include "EngineTestKit.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/TestRadioServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace wc::engine;
using namespace wc::test;

namespace {

constexpr int kRate = 44100;

// Builds a full-scale interleaved stereo sine and scales even samples (left) and odd samples
// (right) separately, so a test can tell the channels apart by level.
QString SineWav(
    const TempDir &dir, const QString &name, double hz, double seconds, double left = 0.5, double right = 0.5)
{
    std::vector<float> pcm = Sine(hz, seconds, kRate, 2, 1.0);
    for (size_t i = 0; i < pcm.size(); i += 2) {
        pcm[i] *= float(left);
        pcm[i + 1] *= float(right);
    }
    return dir.write(name, MakeWav(pcm, kRate, 2));
}

// Returns nullptr when the decoder cannot open the file, which is why every caller asserts
// non-null before use.
std::unique_ptr<Channel> FileChannel(const QString &path, std::unique_ptr<IOutputDevice> output, ChannelSyncs syncs)
{
    auto decoder = OpenFileDecoder(path, kRate, 2);
    if (!decoder)
        return nullptr;
    return std::make_unique<Channel>(std::move(decoder), std::move(output), kRate, 2, std::move(syncs));
}

// An effect that notes when it ran and can scale the audio.
class MarkDsp final : public IDsp {
public:
    // Every MarkDsp in a test gets the same log and mutex, so the log shows the order in which
    // effects ran within one block.
    MarkDsp(std::string name, std::shared_ptr<std::vector<std::string>> log, std::shared_ptr<std::mutex> mutex,
        float gain = 1.0f)
        : m_name(std::move(name))
        , m_log(std::move(log))
        , m_mutex(std::move(mutex))
        , m_gain(gain)
    {
    }
    // Scales all frames times channels samples, then appends its name under the shared mutex;
    // calls is atomic so the test thread can read it without that lock.
    void Process(float *data, int frames, int channels, int) override
    {
        for (int i = 0; i < frames * channels; ++i)
            data[i] *= m_gain;
        std::lock_guard lock(*m_mutex);
        m_log->push_back(m_name);
        ++calls;
    }
    std::atomic<int> calls {0};

private:
    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_log;
    std::shared_ptr<std::mutex> m_mutex;
    float m_gain;
};

} // namespace

TEST(Channel, PlaysEverySampleAndEndsOncePerPlaythrough)
{
    TempDir dir;
    const QString path = SineWav(dir, QStringLiteral("a.wav"), 1000, 1.0);
    const std::vector<float> decoded = DecodeWholeFile(path, kRate, 2);
    auto out = std::make_shared<RecordingOutput::Shared>();
    SyncLog log;
    auto channel = FileChannel(path, std::make_unique<RecordingOutput>(out), log.Syncs());
    ASSERT_NE(channel, nullptr);
    EXPECT_NEAR(channel->Length(), 1.0, 0.01);
    EXPECT_FALSE(channel->IsActive());
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(log.WaitForEnded(1));
    EXPECT_FALSE(channel->IsActive());
    // An ended channel reports a level of 0.
    EXPECT_EQ(channel->Level(), 0u);
    {
        std::lock_guard lock(out->mutex);
        // Exact equality: with no effects, full volume and no tempo change, the output must match
        // a plain decode sample for sample.
        EXPECT_TRUE(out->audio == decoded) << "the channel changed the audio";
        EXPECT_EQ(out->opens, 1);
    }
    // An ended channel plays again from the start, and ends again once.
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(log.WaitForEnded(2));
    channel.reset();
    std::lock_guard lock(out->mutex);
    EXPECT_EQ(log.ended, 2);
    EXPECT_EQ(log.events, (std::vector<std::string> {"ended", "ended"}));
    // Two playthroughs give twice the samples, yet one open and one close: the output stays open
    // across the replay and is closed only when the channel is destroyed by the reset.
    EXPECT_EQ(out->audio.size(), 2 * decoded.size());
    EXPECT_EQ(out->opens, 1);
    EXPECT_EQ(out->closes, 1);
    // Open, Write and Close all came from one thread, the pump's.
    EXPECT_EQ(out->threads.size(), 1u);
    // The single recording thread is not the test thread.
    EXPECT_EQ(out->threads.count(std::this_thread::get_id()), 0u);
}

TEST(Channel, AStreamThatBreaksReportsTheErrorThenTheEnd)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray mp3 = Mp3(Sine(440, 3.0, kRate, 2, 0.5), kRate, 2, 128);
    server.SetRadio(
        {{QStringLiteral("Before - The Break"), mp3}}, 4000, 128, TestRadioServer::Pacing::AsFastAsPossible);
    server.SetDropAfter(30000);
    SyncLog log;
    NetOptions options;
    options.bufferMs = 200;
    auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/drop")), kRate, 2, options, {});
    ASSERT_NE(decoder, nullptr);
    auto channel = std::make_unique<Channel>(
        std::move(decoder), std::make_unique<NullOutputDevice>(false), kRate, 2, log.Syncs());
    // A network stream has no length, reported as -1, and cannot seek; the failed seek leaves a
    // Handle error.
    EXPECT_EQ(channel->Length(), -1);
    EXPECT_FALSE(channel->SetPosition(1.0));
    EXPECT_EQ(LastError(), EngineError::Handle);
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(log.WaitForEnded(1));
    // An ended stream cannot start again.
    EXPECT_FALSE(channel->Play(false));
    EXPECT_EQ(LastError(), EngineError::Handle);
    channel.reset();
    // The error report must come before the end report, and each arrives once.
    EXPECT_EQ(log.events, (std::vector<std::string> {"error:Network", "ended"}));
}

// A channel whose audio nobody hears, meters or records keeps its time
// without decoding: silence of the stream's length. Anyone who takes the
// audio gets it.
TEST(Channel, AudioNobodyTakesIsNotDecodedButKeepsItsTime)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.mp3"), Mp3(Sine(1000, 2.0, kRate, 2, 0.5), kRate, 2, 128));
    ASSERT_FALSE(path.isEmpty());
    const size_t decoded = DecodeWholeFile(path, kRate, 2).size();
    // Only the case in which the output is not audible, no levels are wanted and tempo is neutral
    // expects silence instead of music.
    struct Case {
        bool audible, levels, tempo;
        bool audio; // what comes out is the music
    };
    for (const Case c : {Case {false, false, false, false}, Case {false, true, false, true},
             Case {true, false, false, true}, Case {false, false, true, true}}) {
        auto out = std::make_shared<RecordingOutput::Shared>();
        out->audible = c.audible;
        SyncLog log;
        auto channel = FileChannel(path, std::make_unique<RecordingOutput>(out), log.Syncs());
        ASSERT_NE(channel, nullptr);
        channel->SetLevelsWanted(c.levels);
        // Any nonzero tempo counts as tempo processing; 0.001 barely changes the speed, so the
        // length check still holds.
        channel->SetTempo(c.tempo ? 0.001 : 0);
        ASSERT_TRUE(channel->Play(false));
        ASSERT_TRUE(log.WaitForEnded(1));
        std::lock_guard lock(out->mutex);
        // Silence or music, the amount written matches the decoded length within two MP3 frames of
        // 1152 stereo samples.
        EXPECT_NEAR(double(out->audio.size()), double(decoded), 2 * 2 * 1152) << c.audible << c.levels << c.tempo;
        // kRate / 5 * 2 is 17640 floats, 0.2 s of stereo, skipped because that audio is real even
        // when the rest is silence.
        const size_t skip = std::min(out->audio.size(), size_t(kRate) / 5 * 2); // what was decoded on opening
        const std::vector<float> rest(out->audio.begin() + qint64(skip), out->audio.end());
        // A sine of amplitude 0.5 peaks near -6 dB, above -12; silence stays far below.
        EXPECT_EQ(PeakDb(rest, 2) > -12, c.audio) << c.audible << c.levels << c.tempo;
    }
}

TEST(Channel, LevelFollowsTheAudioAndTheVolume)
{
    TempDir dir;
    const QString path = SineWav(dir, QStringLiteral("lr.wav"), 500, 30.0, 0.5, 0.25);
    SyncLog log;
    auto channel = FileChannel(path, CreateOutputDevice(0), log.Syncs());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Level(), 0u);
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(Eventually([&] { return channel->Level() != 0; }));
    const auto near = [](quint32 value, double want) { return std::abs(double(value) - want) <= want * 0.03; };
    quint32 level = channel->Level();
    // The level packs left in the low 16 bits and right in the high 16; amplitudes 0.5 and 0.25
    // give 16384 and 8192 on a 32768 scale.
    EXPECT_TRUE(near(level & 0xFFFF, 16384)) << (level & 0xFFFF);
    EXPECT_TRUE(near(level >> 16, 8192)) << (level >> 16);

    // Volume 50 halves both sides to about 8192 and 4096.
    channel->SetVolume(50);
    EXPECT_EQ(channel->Volume(), 50);
    ASSERT_TRUE(Eventually([&] { return near(channel->Level() & 0xFFFF, 8192); }));
    level = channel->Level();
    EXPECT_TRUE(near(level >> 16, 4096)) << (level >> 16);

    channel->Pause();
    EXPECT_FALSE(channel->IsActive());
    // A paused channel is inactive and reports level 0.
    EXPECT_EQ(channel->Level(), 0u);
    const double pausedAt = channel->Position();
    ASSERT_TRUE(channel->Play(false));
    EXPECT_TRUE(channel->IsActive());
    // Play(false) after a pause resumes from the paused position; staying under 25 s of the 30 s
    // file shows it neither restarted nor ran far ahead.
    EXPECT_GE(channel->Position(), pausedAt);
    EXPECT_LT(channel->Position(), 25.0);
    channel->SetVolume(250);
    // A volume above 100 is clamped to 100.
    EXPECT_EQ(channel->Volume(), 100);
}

TEST(Channel, EffectsRunByPriorityAndStopWhenRemoved)
{
    TempDir dir;
    const QString path = SineWav(dir, QStringLiteral("fx.wav"), 1000, 20.0);
    auto out = std::make_shared<RecordingOutput::Shared>();
    // Blocks keep flowing while effects change, also on a busy machine: the
    // file must not end before the removed effect is shown to rest.
    out->writeTime = std::chrono::milliseconds(5);
    SyncLog log;
    auto channel = FileChannel(path, std::make_unique<RecordingOutput>(out), log.Syncs());
    ASSERT_NE(channel, nullptr);
    auto order = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    auto low = std::make_shared<MarkDsp>("low", order, mutex);
    auto high = std::make_shared<MarkDsp>("high", order, mutex);
    auto middle = std::make_shared<MarkDsp>("middle", order, mutex, 0.5f);
    // Added with priorities 1, 6 and 3, they are expected to run high, middle, low: a higher
    // number runs first.
    channel->AddDsp(1, low);
    channel->AddDsp(6, high);
    channel->AddDsp(3, middle);
    channel->SetVolume(50);
    ASSERT_TRUE(channel->Play(false));
    // Waiting for a few blocks ensures the pump is running before effects change under it.
    ASSERT_TRUE(Eventually([&] { return low->calls.load() > 3; }));
    // Meanwhile another thread adds and removes effects while blocks flow.
    std::thread churn([&] {
        for (int i = 0; i < 200; ++i) {
            auto passing = std::make_shared<MarkDsp>("passing", order, mutex);
            channel->AddDsp(i % 7, passing);
            channel->RemoveDsp(passing.get());
        }
    });
    churn.join();
    channel->RemoveDsp(high.get());
    const int highCalls = high->calls.load();
    // Five more low calls after the removal show that blocks kept flowing and the removed effect
    // did not run in them.
    ASSERT_TRUE(Eventually([&] { return low->calls.load() > highCalls + 5; }));
    EXPECT_EQ(high->calls.load(), highCalls);
    channel->Stop();
    std::lock_guard lock(*mutex);
    ASSERT_GE(order->size(), 3u);
    // The first three log entries come from the first block, before any churn.
    EXPECT_EQ((std::vector<std::string>(order->begin(), order->begin() + 3)),
        (std::vector<std::string> {"high", "middle", "low"}));
    std::lock_guard outLock(out->mutex);
    // Effects and volume both reached the output: 0.5 * 0.5 * 0.5 peak.
    EXPECT_NEAR(PeakDb(Frames(out->audio, 2, 0.1, 0.1, kRate), 2), 20 * std::log10(0.125), 0.1);
}

TEST(Channel, TempoChangesSpeedNotPitch)
{
    TempDir dir;
    const QString path = SineWav(dir, QStringLiteral("t.wav"), 1000, 4.0);
    auto out = std::make_shared<RecordingOutput::Shared>();
    SyncLog log;
    auto channel = FileChannel(path, std::make_unique<RecordingOutput>(out), log.Syncs());
    ASSERT_NE(channel, nullptr);
    // Tempo 100 doubles the speed: the 4 s file yields about 2 s of audio, while the dominant
    // frequency stays at 1000 Hz.
    channel->SetTempo(100); // twice as fast
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(log.WaitForEnded(1));
    std::lock_guard lock(out->mutex);
    const double seconds = double(out->audio.size()) / 2 / kRate;
    EXPECT_NEAR(seconds, 2.0, 0.1);
    EXPECT_NEAR(DominantFrequency(Frames(out->audio, 2, 0.5, 1.0, kRate), 2, kRate), 1000, 20);
}

TEST(Channel, PositionAndSeekingFollowTheStream)
{
    TempDir dir;
    std::vector<float> pcm = Sine(440, 3.0, kRate, 2, 0.5);
    // 3 s at 440 Hz followed by 3 s at 880 Hz, so the pitch shows which half played.
    Append(pcm, Sine(880, 3.0, kRate, 2, 0.5));
    const QString path = dir.write(QStringLiteral("two.wav"), MakeWav(pcm, kRate, 2));
    auto out = std::make_shared<RecordingOutput::Shared>();
    SyncLog log;
    auto channel = FileChannel(path, std::make_unique<RecordingOutput>(out), log.Syncs());
    ASSERT_NE(channel, nullptr);
    EXPECT_NEAR(channel->Length(), 6.0, 0.01);
    EXPECT_EQ(channel->SampleRate(), kRate);
    EXPECT_EQ(channel->Channels(), 2);
    // Seeking to 4 s leaves 2 s, all of it from the 880 Hz half.
    ASSERT_TRUE(channel->SetPosition(4.0));
    EXPECT_NEAR(channel->Position(), 4.0, 0.01);
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(log.WaitForEnded(1));
    EXPECT_NEAR(channel->Position(), 6.0, 0.01);
    {
        std::lock_guard lock(out->mutex);
        EXPECT_NEAR(double(out->audio.size()) / 2 / kRate, 2.0, 0.01);
        EXPECT_NEAR(DominantFrequency(out->audio, 2, kRate), 880, 8.8);
        out->audio.clear();
    }
    // Stopped, a channel goes on where it was; restarted, from the start.
    ASSERT_TRUE(channel->SetPosition(1.0));
    ASSERT_TRUE(channel->Play(true));
    ASSERT_TRUE(log.WaitForEnded(2));
    std::lock_guard lock(out->mutex);
    EXPECT_NEAR(double(out->audio.size()) / 2 / kRate, 6.0, 0.01);
}

TEST(Channel, AnOutputThatCannotOpenFailsPlay)
{
    TempDir dir;
    auto out = std::make_shared<RecordingOutput::Shared>();
    out->failOpen = true;
    SyncLog log;
    auto channel = FileChannel(
        SineWav(dir, QStringLiteral("a.wav"), 1000, 1.0), std::make_unique<RecordingOutput>(out), log.Syncs());
    ASSERT_NE(channel, nullptr);
    ClearLastError();
    // A refused open makes Play fail with a Device error and leaves the channel inactive.
    EXPECT_FALSE(channel->Play(false));
    EXPECT_EQ(LastError(), EngineError::Device);
    EXPECT_FALSE(channel->IsActive());
    {
        std::lock_guard lock(out->mutex);
        out->failOpen = false;
    }
    // After the output accepts opening, the same channel plays to its end: a failed open does not
    // spoil it.
    EXPECT_TRUE(channel->Play(false));
    EXPECT_TRUE(log.WaitForEnded(1));
}

TEST(Channel, ASyncHandlerMayDestroyTheChannel)
{
    TempDir dir;
    const QString path = SineWav(dir, QStringLiteral("a.wav"), 1000, 0.5);
    std::mutex mutex;
    std::condition_variable gone;
    std::unique_ptr<Channel> channel;
    bool destroyed = false;
    ChannelSyncs syncs;
    // The ended handler destroys the channel from inside its own sync; the test passes if this
    // neither hangs nor crashes.
    syncs.ended = [&] {
        std::lock_guard lock(mutex);
        channel.reset();
        destroyed = true;
        gone.notify_all();
    };
    {
        // The handler locks the same mutex, so it cannot reset the channel before this assignment
        // finishes.
        std::lock_guard lock(mutex);
        channel = FileChannel(path, std::make_unique<NullOutputDevice>(false), syncs);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(channel->Play(false));
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(gone.wait_for(lock, std::chrono::seconds(60), [&] { return destroyed; }));
}

TEST(Channel, MetadataOfAStreamIsForwarded)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray a = Mp3(Sine(440, 2.0, kRate, 2, 0.5), kRate, 2, 128);
    const QByteArray b = Mp3(Sine(660, 2.0, kRate, 2, 0.5), kRate, 2, 128);
    // The decoder opens on the first announcement; the channel hears the rest.
    server.SetRadio({{QStringLiteral("One"), a}, {QStringLiteral("Two"), b}, {QStringLiteral("Three"), a}}, 2000, 128,
        TestRadioServer::Pacing::RealTime);
    server.SetBurst(20000);
    SyncLog log;
    NetOptions options;
    options.bufferMs = 200;
    auto decoder = OpenUrlDecoder(server.Url(QStringLiteral("/radio")), kRate, 2, options, {});
    ASSERT_NE(decoder, nullptr);
    // The decoder may already hold the first title when it opens; the channel reports only the
    // titles that follow.
    const QString first = decoder->CurrentMetadata();
    auto channel = std::make_unique<Channel>(
        std::move(decoder), std::make_unique<NullOutputDevice>(false), kRate, 2, log.Syncs());
    ASSERT_TRUE(channel->Play(false));
    ASSERT_TRUE(log.WaitForEnded(1));
    EXPECT_EQ(channel->Decoder().CurrentMetadata(), QStringLiteral("StreamTitle='Three';StreamUrl='';"));
    channel.reset();
    QStringList all = log.metadata;
    // Joined with the opening title, the reports must be exactly One, Two, Three, none lost or
    // repeated.
    if (!first.isEmpty())
        all.prepend(first);
    EXPECT_EQ(all,
        (QStringList {QStringLiteral("StreamTitle='One';StreamUrl='';"),
            QStringLiteral("StreamTitle='Two';StreamUrl='';"), QStringLiteral("StreamTitle='Three';StreamUrl='';")}));
}
