#include "support/Signals.h"
#include "recorder/engine/Fft.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace wc::test {

std::vector<float> Sine(double hz, double seconds, int rate, int channels, double amplitude)
{
    const auto frames = size_t(std::llround(seconds * rate));
    std::vector<float> pcm(frames * size_t(channels));
    const double step = 2.0 * std::numbers::pi * hz / rate;
    for (size_t i = 0; i < frames; ++i) {
        // Phase from the index, not accumulated, so long signals do not drift.
        const auto v = float(amplitude * std::sin(step * double(i)));
        for (int c = 0; c < channels; ++c)
            pcm[i * size_t(channels) + size_t(c)] = v;
    }
    return pcm;
}

std::vector<float> Silence(double seconds, int rate, int channels)
{
    return std::vector<float>(size_t(std::llround(seconds * rate)) * size_t(channels), 0.0f);
}

std::vector<float> &Append(std::vector<float> &a, const std::vector<float> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<float> DualMono(const std::vector<float> &mono)
{
    std::vector<float> stereo;
    stereo.reserve(mono.size() * 2);
    for (const float sample : mono) {
        stereo.push_back(sample);
        stereo.push_back(sample);
    }
    return stereo;
}

QByteArray ToS16le(const std::vector<float> &pcm)
{
    QByteArray out(qsizetype(pcm.size() * 2), Qt::Uninitialized);
    auto *dst = reinterpret_cast<uchar *>(out.data());
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double v = std::clamp(double(pcm[i]) * 32767.0, -32768.0, 32767.0);
        qToLittleEndian<qint16>(qint16(std::lround(v)), dst + 2 * i);
    }
    return out;
}

// lame runs through posix_spawn rather than QProcess: QProcess starts its
// child in a way ThreadSanitizer cannot follow, after which it reports
// phantom races for the rest of the test program. The samples go in through a
// socket: lame hands a seekable input to libsndfile, which may not honour the
// raw format switches, and a socket lets a failed write report an error
// instead of raising SIGPIPE.
QByteArray EncodeMp3(const std::vector<float> &pcm, int rate, int channels, int kbps)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out.mp3")));
    // This lame build warns on every raw input that libsndfile might ignore
    // -r; its messages are kept aside and shown only when encoding fails.
    const QByteArray log = QFile::encodeName(dir.filePath(QStringLiteral("lame.log")));
    const QByteArray khz = QByteArray::number(rate / 1000.0);
    const QByteArray rateText = QByteArray::number(kbps);
    // --resample keeps lame from lowering the output rate for low bit rates,
    // -t leaves out the info frame whose size differs from the audio frames.
    const QList<QByteArray> args = {"lame", "-r", "--bitwidth", "16", "-s", khz, "--resample", khz, "-m",
        channels == 2 ? "j" : "m", "-b", rateText, "--cbr", "-t", "--quiet", "-", out};
    std::vector<char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "lame", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return {};
    }
    const QByteArray samples = ToS16le(pcm);
    qsizetype sent = 0;
    while (sent < samples.size()) {
        const ssize_t n = send(fds[0], samples.constData() + sent, size_t(samples.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return {};
    }
    if (sent != samples.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile messages(QString::fromLocal8Bit(log));
        messages.open(QIODevice::ReadOnly);
        qWarning("lame failed: %s", messages.readAll().constData());
        return {};
    }
    QFile mp3(QString::fromLocal8Bit(out));
    return mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
}

QByteArray MakeWav(const std::vector<float> &pcm, int rate, int channels)
{
    const QByteArray data = ToS16le(pcm);
    QByteArray out(44, '\0');
    auto *h = reinterpret_cast<uchar *>(out.data());
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + data.size()), h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20); // PCM
    qToLittleEndian<quint16>(quint16(channels), h + 22);
    qToLittleEndian<quint32>(quint32(rate), h + 24);
    qToLittleEndian<quint32>(quint32(rate * channels * 2), h + 28);
    qToLittleEndian<quint16>(quint16(channels * 2), h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(data.size()), h + 40);
    return out + data;
}

double DominantFrequency(const float *pcm, int frames, int channels, int rate)
{
    if (frames < 64 || channels < 1 || rate <= 0)
        return 0.0;
    size_t n = 64;
    while (n * 2 <= size_t(std::min(frames, 65536)))
        n *= 2;
    std::vector<std::complex<double>> spectrum(n);
    for (size_t i = 0; i < n; ++i) {
        double mix = 0.0;
        for (int c = 0; c < channels; ++c)
            mix += pcm[i * size_t(channels) + size_t(c)];
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
        spectrum[i] = mix / channels * hann;
    }
    wc::engine::Fft(spectrum);
    size_t best = 0;
    double bestMag = 0.0;
    for (size_t k = 2; k + 2 < n / 2; ++k) {
        const double m = std::abs(spectrum[k]);
        if (m > bestMag) {
            bestMag = m;
            best = k;
        }
    }
    if (best == 0 || bestMag < 1e-9)
        return 0.0;
    // A Hann-windowed tone's main lobe is close to a Gaussian, so a parabola
    // through the log magnitudes of the peak and its neighbours finds the
    // true frequency to a small fraction of a bin.
    const double a = std::log(std::abs(spectrum[best - 1]) + 1e-300);
    const double b = std::log(bestMag);
    const double c = std::log(std::abs(spectrum[best + 1]) + 1e-300);
    const double denom = a - 2.0 * b + c;
    const double delta = denom < 0.0 ? std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) : 0.0;
    return (double(best) + delta) * rate / double(n);
}

double RmsDb(const float *pcm, int frames, int channels)
{
    const size_t count = size_t(std::max(frames, 0)) * size_t(std::max(channels, 0));
    if (count == 0)
        return kSilenceDb;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(pcm[i]) * double(pcm[i]);
    const double rms = std::sqrt(sum / double(count));
    return rms > 0.0 ? std::max(20.0 * std::log10(rms), kSilenceDb) : kSilenceDb;
}

double PeakDb(const float *pcm, int frames, int channels)
{
    const size_t count = size_t(std::max(frames, 0)) * size_t(std::max(channels, 0));
    double peak = 0.0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(double(pcm[i])));
    return peak > 0.0 ? std::max(20.0 * std::log10(peak), kSilenceDb) : kSilenceDb;
}

} // namespace wc::test
