// The effects player's playback cost, printed for a person to read, through
// the "No sound" device at real-time pace:
//   1. CPU time (getrusage, the whole process) of playing a 44.1 kHz stereo
//      song with all five effects on (echo, flanger, reverb, tempo +10 %,
//      five-band equaliser) and the levels polled as the window does, over
//      some seconds of real-time playback, as a share of one core (aim: at
//      most 5 %); the same without effects for comparison;
//   2. the time from Play on a local file (opening the song included) to the
//      first audio handed to the output device, with the same effects
//      (aim: at most 150 ms); the best and the worst of several runs.
// The song is made with lame from a synthetic signal on the first run and
// kept in /tmp. Needs lame on PATH.

#include "playback/BassDeckSound.h"
#include "playback/DeckEffects.h"
#include "recorder/EffectKinds.h"
#include "recorder/QSBass.h"
#include "recorder/engine/Channel.h"
#include "recorder/engine/Decoder.h"
#include "recorder/engine/NullOutputDevice.h"
#include "support/Signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include <thread>

#include <sys/resource.h>

using namespace wc;

namespace {

constexpr int kRate = 44100;
const char *const kSong = "/tmp/wc-player-bench-60s.mp3";

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool MakeSong()
{
    if (QFile::exists(kSong))
        return true;
    // Three tones and a little noise: every effect has something to work on.
    std::vector<float> pcm = test::Sine(220, 60, kRate, 2, 0.25);
    const std::vector<float> b = test::Sine(554, 60, kRate, 2, 0.15);
    const std::vector<float> c = test::Sine(3300, 60, kRate, 2, 0.05);
    unsigned noise = 1;
    for (size_t i = 0; i < pcm.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        pcm[i] += b[i] + c[i] + (float((noise >> 16) & 0x7FFF) / 32768.0f - 0.5f) * 0.02f;
    }
    const QByteArray mp3 = test::EncodeMp3(pcm, kRate, 2, 192);
    QFile file(kSong);
    return !mp3.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(mp3) == mp3.size();
}

void RunFor(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Share of one core while the song plays for `seconds` of real time.
double PlaybackCpu(bool effectsOn, double seconds)
{
    TQSBASSPlayer player;
    player.SelectOutputDevice(0);
    BassDeckSound sound(player);
    sound.Attach();
    double lastLeft = 0;
    sound.OnLevels = [&](int, double left, double) { lastLeft = left; };
    DeckEffects effects(player, [] { return 1; });
    if (!sound.OpenDeck(0, QString::fromLatin1(kSong)))
        return -1;
    if (effectsOn) {
        for (int i = 0; i < DeckEffects::EffectCount; ++i)
            effects.SetLamp(DeckEffects::Effect(i), true);
        effects.SetTempoBar(10);
        for (int band = 0; band < 5; ++band)
            effects.SetEqualizerBar(band, band * 3 - 6);
    }
    sound.PlayDeck(0);
    RunFor(1.0); // past the start
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(seconds);
    const double share = (CpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    sound.StopDeck(0);
    if (lastLeft <= 0)
        std::printf("   (no level seen: the song did not play)\n");
    return share;
}

// An output device that notes when the first audio reaches it, then plays
// nothing at real-time pace.
class TimingOutput final : public engine::IOutputDevice {
public:
    explicit TimingOutput(std::atomic<qint64> &firstWriteNs)
        : m_first(firstWriteNs)
    {
    }
    bool Open(int sampleRate, int channels) override { return m_inner.Open(sampleRate, channels); }
    bool Write(const float *pcm, int frames) override
    {
        qint64 expected = 0;
        const qint64 now
            = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
        m_first.compare_exchange_strong(expected, now);
        return m_inner.Write(pcm, frames);
    }
    void Close() override { m_inner.Close(); }
    bool Audible() const override { return false; }

private:
    std::atomic<qint64> &m_first;
    engine::NullOutputDevice m_inner {true};
};

// Milliseconds from Play on the file to its first audio at the device: the
// decoder opened, the channel built with the effects and tempo, played.
double FirstAudioMs()
{
    std::atomic<qint64> first {0};
    const auto start = std::chrono::steady_clock::now();
    auto decoder = engine::OpenFileDecoder(QString::fromLatin1(kSong), kRate, 2);
    if (!decoder)
        return -1;
    engine::Channel channel(std::move(decoder), std::make_unique<TimingOutput>(first), kRate, 2, {});
    for (int kind = 0; kind < 4; ++kind)
        channel.AddDsp(kind, CreateEffect(kind));
    channel.SetTempo(10);
    if (!channel.Play(true))
        return -1;
    while (first.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const qint64 startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return first.load() ? double(first.load() - startNs) / 1e6 : -1;
}

// The same through the player: open and play a slot, until its first level.
double PlayerFirstLevelMs()
{
    TQSBASSPlayer player;
    player.SelectOutputDevice(0);
    bool heard = false;
    player.OnGetLevel = [&](int, int left, int) { heard = heard || left > 0; };
    QElapsedTimer timer;
    timer.start();
    if (!player.OpenChannel(1, QString::fromLatin1(kSong)))
        return -1;
    player.PlayChannel(1);
    while (!heard && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return heard ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!MakeSong()) {
        std::printf("cannot make the test song (lame missing?)\n");
        return 1;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
    std::printf(
        "1. playback CPU over %.0f s of real time (44.1 kHz stereo, No sound device, levels polled)\n", seconds);
    const double plain = PlaybackCpu(false, seconds);
    const double all = PlaybackCpu(true, seconds);
    std::printf("   no effects:       %5.2f %% of a core\n", plain * 100);
    std::printf("   all five effects: %5.2f %% of a core   aim <= 5 %%\n", all * 100);

    std::printf("2. Play to the first audio at the device (all effects, tempo +10 %%), 10 runs\n");
    double best = 1e9, worst = 0, sum = 0;
    for (int run = 0; run < 10; ++run) {
        const double ms = FirstAudioMs();
        best = std::min(best, ms);
        worst = std::max(worst, ms);
        sum += ms;
    }
    std::printf("   best %.1f ms, mean %.1f ms, worst %.1f ms   aim <= 150 ms\n", best, sum / 10, worst);
    double levelBest = 1e9, levelWorst = 0;
    for (int run = 0; run < 5; ++run) {
        const double ms = PlayerFirstLevelMs();
        levelBest = std::min(levelBest, ms);
        levelWorst = std::max(levelWorst, ms);
    }
    std::printf("   through the player to its first level report (50 ms level clock): best %.1f ms, worst %.1f ms\n",
        levelBest, levelWorst);
    return 0;
}
