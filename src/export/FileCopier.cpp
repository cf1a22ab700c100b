#include "export/FileCopier.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wc {

namespace {

constexpr size_t kChunk = size_t(8) << 20; // bytes per kernel call
constexpr size_t kBufferBytes = size_t(1) << 20;

class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    // Closes now: a close can report a write the file system failed late.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

QString ErrnoText(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Errors that say only "this way of copying is not offered here".
bool NotOffered(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF;
}

// Copies with read and write, from the current offsets on.
bool CopyByBuffer(int in, int out)
{
    QByteArray buffer(qsizetype(kBufferBytes), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), kBufferBytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// Copies with one kernel call repeated (copy_file_range or sendfile). 1:
// every byte is copied (or the source ended early); 0: this way is not
// offered here and nothing was copied; -1: the copy failed.
template<typename Call> int CopyByCalls(qint64 size, Call call)
{
    qint64 left = size;
    while (left > 0) {
        const ssize_t n = call(size_t(qMin<qint64>(left, kChunk)));
        if (n > 0)
            left -= n;
        else if (n == 0)
            return 1; // the source is shorter than it was: what is there is copied
        else if (errno != EINTR)
            return NotOffered(errno) && left == size ? 0 : -1;
    }
    return 1;
}

// The kernel's copy first (no bytes through user space; on file systems that
// share extents no bytes at all), then sendfile, then buffers.
bool CopyBytes(int in, int out, qint64 size)
{
    int done = CopyByCalls(size, [in, out](size_t n) { return ::copy_file_range(in, nullptr, out, nullptr, n, 0); });
    if (done == 0)
        done = CopyByCalls(size, [in, out](size_t n) { return ::sendfile(out, in, nullptr, n); });
    if (done == 0)
        return CopyByBuffer(in, out);
    return done == 1;
}

QString TemporaryPathBeside(const QString &target)
{
    const QString folder = QFileInfo(target).path();
    return folder
        + QStringLiteral("/.wc-copy-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

bool FileCopier::IsTemporaryName(const QString &fileName)
{
    return fileName.startsWith(QLatin1String(".wc-copy-")) && fileName.endsWith(QLatin1String(".tmp"));
}

bool FileCopier::Copy(const QString &from, const QString &to, const Options &options, QString *error)
{
    QString reason;
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    Fd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status { };
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return fail(ErrnoText("cannot read", from));
    if (!S_ISREG(status.st_mode))
        return fail(QStringLiteral("not a regular file: %1").arg(from));
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const QString temporary = TemporaryPathBeside(to);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    Fd out(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return fail(ErrnoText("cannot write in the folder of", to));
    bool written = CopyBytes(in.get(), out.get(), qint64(status.st_size));
    if (!written)
        reason = ErrnoText("cannot write", to);
    if (written && options.durable && ::fsync(out.get()) != 0) {
        written = false;
        reason = ErrnoText("cannot flush", to);
    }
    if (!out.Close() && written) {
        written = false;
        reason = ErrnoText("cannot write", to);
    }
    if (written && ::rename(temporaryName.constData(), QFile::encodeName(to).constData()) != 0) {
        written = false;
        reason = ErrnoText("cannot name the copy", to);
    }
    if (!written) {
        ::unlink(temporaryName.constData());
        return fail(reason);
    }
    return true;
}

} // namespace wc
