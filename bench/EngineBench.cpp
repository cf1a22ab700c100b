// Audio engine figures, printed for a person to read:
//   1. decoding a 10-minute MP3 at full speed with FileDecoder, against
//      "ffmpeg -i FILE -f null -" on the same file (aim: at least 0.9 of
//      ffmpeg's speed);
//   2. CPU time of a channel feeding lame through its encoder tee for one
//      minute of audio, against lame alone encoding the same PCM (aim: at
//      most 1.15 times);
//   3. CPU time of the network thread of a stream copy (receiving, taking out
//      the ICY metadata, handing the raw bytes to a file) per minute of audio
//      (aim: under 1 % of a core).
// The test MP3 is made with lame from a synthetic signal on the first run and
// kept in /tmp. Needs lame and ffmpeg on PATH.

#include "recorder/engine/Channel.h"
#include "recorder/engine/Decoder.h"
#include "recorder/engine/NullOutputDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Passed to posix_spawnp in Run, so each child gets this process's environment, PATH included.
extern char **environ;

using namespace wc::engine;

namespace {

// Used for the synthetic signal, the WAV header, both decoders' output format and, as "-s 44.1",
// lame's input rate, so all must agree.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Any non-empty file at this path counts as the finished MP3 and is reused.
const char *const kCachedMp3 = "/tmp/wc-engine-bench-10min.mp3";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sums user and system time. RUSAGE_SELF covers every thread of this process; RUSAGE_CHILDREN
// covers only children that have ended and been waited for, which is why Run reaps each child
// before returning.
double CpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts only the calling thread, unlike CpuSeconds.
double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Music-like enough for an MP3 encoder: a few drifting tones with a beat
// and a little noise, different on the two sides.
void Synthesize(qint64 firstFrame, int frames, std::vector<qint16> &out)
{
    out.resize(size_t(frames) * kChannels);
    // Seeds the noise from the first frame alone, so the same block layout always gives the same
    // samples. The 64-bit product is cut to 32 bits.
    quint32 noise = quint32(firstFrame * 2654435761u);
    for (int i = 0; i < frames; ++i) {
        const double t = double(firstFrame + i) / kRate;
        // Swells twice a second between 0.2 and 1.0.
        const double beat = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 2.0 * t);
        // The phase term 20·sin(0.05t) makes the 220 Hz tone drift slowly. At most 0.25+0.15+0.1 =
        // 0.5, so with a full beat and the hiss the left side peaks near 0.525 and never clips.
        const double chord = 0.25 * std::sin(2 * std::numbers::pi * (220 + 20 * std::sin(0.05 * t)) * t)
            + 0.15 * std::sin(2 * std::numbers::pi * 330 * t) + 0.1 * std::sin(2 * std::numbers::pi * 1760 * t);
        // Linear congruential step, wrapping modulo 2^32.
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits scaled to [0, 1), centred and scaled by 0.05, give hiss in [-0.025,
        // 0.025).
        const double hiss = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.05;
        const double left = beat * chord + hiss;
        // The right side differs by a softer chord, an added 440 Hz tone and inverted hiss.
        const double right = beat * (chord * 0.8 + 0.1 * std::sin(2 * std::numbers::pi * 440 * t)) - hiss;
        out[size_t(i) * 2] = qint16(std::lrint(std::clamp(left, -1.0, 1.0) * 32767));
        out[size_t(i) * 2 + 1] = qint16(std::lrint(std::clamp(right, -1.0, 1.0) * 32767));
    }
}

// Raw little-endian PCM of the signal, `seconds` long.
bool WritePcm(const QString &path, double seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // 600 s gives 26,460,000 frames, written in 600 blocks of one second each.
    const qint64 total = qint64(seconds * kRate);
    std::vector<qint16> block;
    for (qint64 at = 0; at < total; at += kRate) {
        // Only the last block can be shorter, when `seconds` is not a whole number.
        const int n = int(std::min<qint64>(kRate, total - at));
        Synthesize(at, n, block);
        file.write(reinterpret_cast<const char *>(block.data()), qint64(block.size() * sizeof(qint16)));
    }
    return true;
}

bool WriteWav(const QString &path, double seconds)
{
    // The PCM goes to a side file first, because the header needs its byte count.
    const QString raw = path + QStringLiteral(".raw");
    if (!WritePcm(raw, seconds))
        return false;
    QFile in(raw), out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // For 60 s this is 60 × 44100 × 4 = 10,584,000 bytes.
    const quint32 bytes = quint32(in.size());
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    // Standard 44-byte header: RIFF size 36 + data, a 16-byte fmt chunk with format 1 (PCM), byte
    // rate 176,400, block align 4 and 16 bits per sample.
    out.write("RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(kChannels) + u32(kRate)
        + u32(kRate * kChannels * 2) + u16(kChannels * 2) + u16(16) + "data" + u32(bytes));
    out.write(in.readAll());
    QFile::remove(raw);
    return true;
}

// Runs a program to its end; its exit code, -1 when it could not run.
int Run(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &part : command)
        args.push_back(part.toLocal8Bit());
    // Built in a second pass over the finished args, so every pointer refers to a buffer that
    // stays put until the spawn.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three standard streams go to /dev/null, so children neither read the terminal nor mix
    // their output into the report.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // Reaping here is what adds the child's CPU time to RUSAGE_CHILDREN.
    waitpid(pid, &status, 0);
    // A child killed by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString TenMinuteMp3()
{
    if (QFileInfo(QString::fromLatin1(kCachedMp3)).size() > 0)
        return QString::fromLatin1(kCachedMp3);
    std::printf("making the 10-minute test MP3 (once; cached in %s) ...\n", kCachedMp3);
    std::fflush(stdout);
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("signal.raw"));
    if (!WritePcm(raw, 600.0))
        return {};
    // lame writes beside the cached path and the file is renamed only after success, so an
    // interrupted encode never leaves a non-empty file that the size check above would take as
    // finished.
    const QString partial = QString::fromLatin1(kCachedMp3) + QStringLiteral(".part");
    // Raw 16-bit input at 44.1 kHz, encoded at 128 kbit/s, the rate that Station's header and
    // pacing assume.
    if (Run({QStringLiteral("lame"), QStringLiteral("-r"), QStringLiteral("--bitwidth"), QStringLiteral("16"),
            QStringLiteral("-s"), QStringLiteral("44.1"), QStringLiteral("-b"), QStringLiteral("128"),
            QStringLiteral("--quiet"), raw, partial})
        != 0)
        return {};
    QFile::rename(partial, QString::fromLatin1(kCachedMp3));
    return QString::fromLatin1(kCachedMp3);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// `frames` receives the number of frames decoded; when the file will not open it stays 0 and both
// times are 0.
Timing DecodeWithEngine(const QString &path, qint64 &frames)
{
    const auto start = Clock::now();
    const double cpu0 = ThreadCpuSeconds();
    auto decoder = OpenFileDecoder(path, kRate, kChannels);
    frames = 0;
    if (!decoder)
        return {};
    // Read takes a count of frames and returns how many it wrote; zero or less ends the loop.
    std::vector<float> block(4096 * kChannels);
    int n;
    while ((n = decoder->Read(block.data(), 4096)) > 0)
        frames += n;
    return {Seconds(Clock::now() - start), ThreadCpuSeconds() - cpu0};
}

Timing DecodeWithFfmpeg(const QString &path)
{
    const auto start = Clock::now();
    // ffmpeg's CPU shows up in RUSAGE_CHILDREN only because Run waits for it.
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    Run({QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path, QStringLiteral("-f"),
        QStringLiteral("null"), QStringLiteral("-")});
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_CHILDREN) - cpu0};
}

void DecodeBenchmark(const QString &mp3)
{
    // Start high so that the first round sets every minimum.
    Timing best {1e9, 1e9}, bestFfmpeg {1e9, 1e9};
    qint64 frames = 0;
    for (int round = 0; round < 3; ++round) {
        // `frames` is overwritten each round; the count from the last round is what gets reported.
        const Timing ours = DecodeWithEngine(mp3, frames);
        const Timing theirs = DecodeWithFfmpeg(mp3);
        best = {std::min(best.wall, ours.wall), std::min(best.cpu, ours.cpu)};
        bestFfmpeg = {std::min(bestFfmpeg.wall, theirs.wall), std::min(bestFfmpeg.cpu, theirs.cpu)};
    }
    const double audio = double(frames) / kRate;
    std::printf("\n1. Decoding %.0f s of MP3 (best of 3)\n", audio);
    std::printf("   FileDecoder:         %6.3f s wall, %6.3f s CPU  (%.0fx real time)\n", best.wall, best.cpu,
        audio / best.wall);
    std::printf("   ffmpeg -f null:      %6.3f s wall, %6.3f s CPU  (%.0fx real time)\n", bestFfmpeg.wall,
        bestFfmpeg.cpu, audio / bestFfmpeg.wall);
    // Above 1 means faster than ffmpeg. For example, ffmpeg at 2.0 s against FileDecoder at 2.5 s
    // gives 0.80, short of the aim.
    std::printf("   speed relative to ffmpeg: %.2f (wall), %.2f (CPU)   aim >= 0.90\n", bestFfmpeg.wall / best.wall,
        bestFfmpeg.cpu / best.cpu);
}

void EncoderBenchmark()
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("minute.wav"));
    const QString raw = dir.filePath(QStringLiteral("minute.raw"));
    // The channel reads the WAV, and lame alone reads the same signal as raw PCM.
    if (!WriteWav(wav, 60.0) || !WritePcm(raw, 60.0)) {
        std::printf("\n2. skipped: cannot write test files\n");
        return;
    }
    const QStringList lameArgs
        = {QStringLiteral("-r"), QStringLiteral("--bitwidth"), QStringLiteral("16"), QStringLiteral("-s"),
            QStringLiteral("44.1"), QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("--quiet")};
    double bestChannel = 1e9, bestLame = 1e9;
    for (int round = 0; round < 3; ++round) {
        // The whole process (decoding, pump, conversion, pipe) plus lame.
        const double self0 = CpuSeconds(RUSAGE_SELF), children0 = CpuSeconds(RUSAGE_CHILDREN);
        {
            std::mutex mutex;
            std::condition_variable ended;
            bool done = false;
            ChannelSyncs syncs;
            // Sets `done` under the mutex before notifying, so the wait below neither misses the
            // end nor returns early, whichever thread runs this.
            syncs.ended = [&] {
                std::lock_guard lock(mutex);
                done = true;
                ended.notify_all();
            };
            Channel channel(OpenFileDecoder(wav, kRate, kChannels), std::make_unique<NullOutputDevice>(false), kRate,
                kChannels, syncs);
            // Arguments end with "-" so that lame reads the PCM the channel pipes to it. Any
            // failure here is reported as lame missing.
            if (!channel.StartEncoder(QStringLiteral("lame"),
                    QStringList(lameArgs) << QStringLiteral("-") << dir.filePath(QStringLiteral("tee.mp3")), kRate,
                    false)) {
                std::printf("\n2. skipped: lame not found\n");
                return;
            }
            channel.Play(false);
            std::unique_lock lock(mutex);
            // The predicate also covers an end that came before the wait began, and spurious
            // wakeups.
            ended.wait(lock, [&] { return done; });
            lock.unlock();
            channel.StopEncoder();
        }
        // Taken after the scope closes, so the channel's teardown is counted too.
        const double channelCpu = CpuSeconds(RUSAGE_SELF) - self0 + CpuSeconds(RUSAGE_CHILDREN) - children0;
        const double lame0 = CpuSeconds(RUSAGE_CHILDREN);
        Run(QStringList {QStringLiteral("lame")} + lameArgs
            + QStringList {raw, dir.filePath(QStringLiteral("alone.mp3"))});
        const double lameCpu = CpuSeconds(RUSAGE_CHILDREN) - lame0;
        bestChannel = std::min(bestChannel, channelCpu);
        bestLame = std::min(bestLame, lameCpu);
    }
    std::printf("\n2. Encoding 60 s of audio (best of 3, CPU seconds)\n");
    std::printf("   channel with encoder tee (all threads + lame): %6.3f s\n", bestChannel);
    std::printf("   lame alone on the same PCM:                    %6.3f s\n", bestLame);
    // For example, 1.38 s against 1.20 s gives 1.15, exactly at the aim.
    std::printf("   ratio: %.3f   aim <= 1.15\n", bestChannel / bestLame);
}

// A radio station on loopback serving the MP3 as an ICY stream with a title
// change about every megabyte: as fast as the listener takes it, or paced
// like a real station, one MP3 frame's worth (26 ms) at a time.
class Station {
public:
    // Binds port 0 on loopback so the kernel picks a free port, which getsockname then reads back.
    // The thread starts last, after every member it uses is set. The destructor waits for Serve to
    // finish its single connection.
    Station(QByteArray audio, bool paced)
        : m_audio(std::move(audio))
        , m_paced(paced)
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(m_listen, 1);
        socklen_t length = sizeof address;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~Station()
    {
        m_thread.join();
        close(m_listen);
    }
    quint16 Port() const { return m_port; }

private:
    void Serve()
    {
        // Serves exactly one listener, then the thread ends.
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        char request[4096];
        // The request is read and ignored; every listener gets the same reply.
        [[maybe_unused]] const ssize_t got = recv(fd, request, sizeof request, 0);
        const int metaInt = 16000;
        QByteArray out = "ICY 200 OK\r\nicy-name:Bench Radio\r\nicy-br:128\r\nicy-metaint:16000\r\n\r\n";
        int title = 0;
        // Every 16,000 audio bytes are followed by one metadata block. The final chunk gets none,
        // so the stream ends on audio.
        for (qsizetype at = 0; at < m_audio.size(); at += metaInt) {
            out += m_audio.mid(at, metaInt);
            if (at + metaInt >= m_audio.size())
                break;
            // Every 64th interval, i.e. every 1,024,000 bytes, and also at the start, so the first
            // block names Song 1. The paced 480,000-byte run therefore carries only that one
            // title.
            if (at % (64 * metaInt) == 0) {
                QByteArray text = "StreamTitle='Bench - Song " + QByteArray::number(++title) + "';";
                // The text is padded to a multiple of 16, and the length byte counts 16-byte
                // units. "StreamTitle='Bench - Song 1';" is 29 bytes, padded to 32, so the length
                // byte is 2.
                text += QByteArray((16 - text.size() % 16) % 16, '\0');
                out += char(text.size() / 16) + text;
            } else {
                // A zero length byte means no metadata in this interval.
                out += char(0);
            }
            // Sends in batches of about 1 MiB, so the whole stream is never held at once.
            if (out.size() > (1 << 20)) {
                SendAll(fd, out);
                out.clear();
            }
        }
        SendAll(fd, out);
        close(fd);
    }
    void SendAll(int fd, const QByteArray &bytes)
    {
        if (!m_paced) {
            SendNow(fd, bytes);
            return;
        }
        // 144 × 128,000 / 44,100 ≈ 418 bytes, and 1152 / 44,100 s ≈ 26,122 µs. Together they give
        // about 16,000 bytes per second.
        constexpr qsizetype kPiece = 418; // one 128 kbit/s frame
        const auto period = std::chrono::microseconds(26122);
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            SendNow(fd, bytes.mid(at, kPiece));
            // The due time advances from a fixed start rather than from each send, so slow sends
            // are caught up and the average rate holds.
            m_due += period;
            std::this_thread::sleep_until(m_due);
        }
    }
    static void SendNow(int fd, const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; any error or zero
            // return drops the rest of the bytes.
            const ssize_t n = send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }

    QByteArray m_audio;
    bool m_paced;
    Clock::time_point m_due = Clock::now();
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

void StreamCopyBenchmark(const QByteArray &audio, bool paced)
{
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("copy.mp3")));
    copy.open(QIODevice::WriteOnly);
    // Both are written on the network thread and read here.
    std::atomic<double> networkCpu {0};
    std::atomic<qint64> copied {0};
    Station station(audio, paced);
    NetCallbacks callbacks;
    // Both run on the network thread: the copy path is everything it does.
    callbacks.rawBytes = [&](const char *data, qint64 size) {
        if (!data) {
            copy.close();
            // The null call marks the end. The thread's CPU clock at that moment is everything the
            // network thread used over its life.
            networkCpu = ThreadCpuSeconds();
            return;
        }
        copy.write(data, size);
        copied += size;
    };
    NetOptions options;
    options.bufferMs = 2000;
    auto decoder = OpenUrlDecoder(
        QStringLiteral("http://127.0.0.1:%1/").arg(station.Port()), kRate, kChannels, options, callbacks);
    if (!decoder) {
        std::printf("   skipped: the stream did not open\n");
        return;
    }
    std::vector<float> block(4096 * kChannels);
    qint64 frames = 0;
    int n;
    // Decoding runs on this thread and so is not part of networkCpu.
    while ((n = decoder->Read(block.data(), 4096)) > 0)
        frames += n;
    decoder.reset(); // the network thread has finished
    const double minutes = double(frames) / kRate / 60.0;
    // For example, 0.06 s per minute is 0.06 / 60 × 100 = 0.1 % of a core.
    const double perMinute = networkCpu.load() / minutes;
    // The raw bytes equal the MP3 only when every audio byte arrived and all ICY headers and
    // metadata were taken out.
    std::printf("   %-22s %5.1f min, %s: network thread %.3f s CPU = %.4f s per minute of audio = %.3f %% of a core\n",
        paced ? "paced like a station:" : "as fast as possible:", minutes,
        copied.load() == audio.size() ? "every byte copied" : "BYTES MISSING", networkCpu.load(), perMinute,
        perMinute / 60.0 * 100.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mp3 = TenMinuteMp3();
    if (mp3.isEmpty()) {
        std::fprintf(stderr, "cannot make the test MP3: is lame installed?\n");
        return 1;
    }
    DecodeBenchmark(mp3);
    EncoderBenchmark();
    QFile source(mp3);
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray audio = source.readAll();
        std::printf("\n3. Stream copy of a 128 kbit/s ICY stream (aim: under 1 %% of a core in real time)\n");
        StreamCopyBenchmark(audio, false);
        // 480,000 bytes at about 16,000 bytes per second.
        StreamCopyBenchmark(audio.left(30 * 16000), true); // 30 s in real time
    }
    return 0;
}
