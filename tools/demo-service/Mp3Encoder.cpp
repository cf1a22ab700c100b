#include "Mp3Encoder.h"

#include "SongSynth.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace wc::demo {

namespace {

// The bytes fed to the encoder must be what its command line says: signed
// 16-bit little-endian, two channels, 44.1 kHz.
QByteArray ToS16le(const std::vector<float> &pcm)
{
    QByteArray bytes(qsizetype(pcm.size() * 2), Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (const float sample : pcm) {
        const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
        qToLittleEndian<qint16>(qint16(value), out);
        out += 2;
    }
    return bytes;
}

void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString FindEncoder(const QString &program)
{
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
}

// posix_spawn rather than QProcess: no event loop is needed on the calling
// thread, and ThreadSanitizer can follow it. The samples go in through a
// socket, not a file: lame hands a seekable input to libsndfile, which may
// ignore the raw format switches; and a socket lets a dead encoder show up
// as a failed send instead of SIGPIPE.
QByteArray EncodeMp3(
    const std::vector<float> &pcm, const QString &program, const std::atomic<bool> *cancel, QString *error)
{
    const QString path = FindEncoder(program);
    if (path.isEmpty()) {
        SetError(error, QStringLiteral("MP3 encoder \"%1\" not found").arg(program));
        return {};
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        SetError(error, QStringLiteral("no temporary folder for the encoder: %1").arg(dir.errorString()));
        return {};
    }
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("song.mp3")));
    const QByteArray log = QFile::encodeName(dir.filePath(QStringLiteral("encoder.log")));
    const QByteArray exe = QFile::encodeName(path);
    // -t: no info frame, whose size would differ from the audio frames.
    const QList<QByteArray> args = {exe, "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m",
        "j", "-b", "128", "--cbr", "-t", "--quiet", "-", out};
    static_assert(kSongSampleRate == 44100 && kSongChannels == 2);
    std::vector<char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        SetError(error, QStringLiteral("socketpair failed: %1").arg(qt_error_string(errno)));
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        SetError(error, QStringLiteral("cannot start %1: %2").arg(path, qt_error_string(spawned)));
        return {};
    }

    const QByteArray samples = ToS16le(pcm);
    constexpr qsizetype kPiece = 64 * 1024; // how often a cancel request is noticed
    qsizetype sent = 0;
    while (sent < samples.size() && !(cancel && cancel->load())) {
        const ssize_t n
            = send(fds[0], samples.constData() + sent, size_t(std::min(kPiece, samples.size() - sent)), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    close(fds[0]); // end of input: the encoder writes the rest and exits
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            SetError(error, QStringLiteral("lost the encoder process"));
            return {};
        }
    }
    if (cancel && cancel->load()) {
        SetError(error, QStringLiteral("encoding cancelled"));
        return {};
    }
    if (sent != samples.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile messages(QString::fromLocal8Bit(log));
        messages.open(QIODevice::ReadOnly);
        SetError(
            error, QStringLiteral("%1 failed: %2").arg(path, QString::fromLocal8Bit(messages.readAll()).trimmed()));
        return {};
    }
    QFile mp3(QString::fromLocal8Bit(out));
    QByteArray bytes = mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
    if (bytes.isEmpty())
        SetError(error, QStringLiteral("%1 wrote no MP3 data").arg(path));
    return bytes;
}

} // namespace wc::demo
