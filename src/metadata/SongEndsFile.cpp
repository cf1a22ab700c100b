/*
 * A read-only QIODevice over a regular file that reads the file's first HeadSize and last TailSize
 * bytes once at open. Later reads are served from these copies, and pread is used only for bytes
 * lying between them. Open refuses folders, noting them in m_folder, and anything else that is not
 * a regular file. On failure, Fail closes the device and sets the reason as its error string.
 */
#include "metadata/SongEndsFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wc {

SongEndsFile::~SongEndsFile() { close(); }

bool SongEndsFile::Open(const QByteArray &nativePath)
{
    // Reopening first releases the previous descriptor and copies.
    close();
    m_folder = false;
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    m_fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0)
        return Fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0)
        return Fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(info.st_mode)) {
        m_folder = true;
        return Fail(QStringLiteral("is a folder"));
    }
    if (!S_ISREG(info.st_mode))
        return Fail(QStringLiteral("not a regular file"));
    // The size is fixed here; readData never reads past it, even if the file later grows.
    m_size = info.st_size;
    if (!ReadEnds())
        return Fail(QString::fromLocal8Bit(std::strerror(errno)));
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SongEndsFile::close()
{
    if (isOpen())
        QIODevice::close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_head.clear();
    m_tail.clear();
    m_tailStart = 0;
}

bool SongEndsFile::Fail(const QString &reason)
{
    const bool folder = m_folder;
    close();
    m_folder = folder;
    setErrorString(reason);
    return false;
}

qint64 SongEndsFile::ReadAt(qint64 offset, char *data, qint64 count) const
{
    qint64 got = 0;
    while (got < count) {
        // pread leaves the descriptor's offset alone; a call interrupted by a signal is retried.
        const ssize_t n = ::pread(m_fd, data + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break; // the file got shorter since it was opened
        got += n;
    }
    // Fewer bytes than asked when the file shrank; -1 on an error.
    return got;
}

bool SongEndsFile::ReadInto(QByteArray &bytes, qint64 offset, qint64 count) const
{
    bytes.resize(count);
    const qint64 got = ReadAt(offset, bytes.data(), count);
    // The buffer keeps only the bytes actually read, empty on an error.
    bytes.resize(qMax<qint64>(0, got));
    return got >= 0;
}

bool SongEndsFile::ReadEnds()
{
    if (!ReadInto(m_head, 0, qMin(HeadSize, m_size)))
        return false;
    // A short file lies within its head.
    if (m_size <= HeadSize)
        return true;
    // The tail never starts inside the head, so the two copies never overlap.
    m_tailStart = qMax(HeadSize, m_size - TailSize);
    return ReadInto(m_tail, m_tailStart, m_size - m_tailStart);
}

bool SongEndsFile::CopyFrom(const QByteArray &bytes, qint64 start, qint64 at, qint64 count, char *data)
{
    // Only a request lying wholly inside one copy is served from it; one that crosses a copy's
    // edge falls through to ReadAt.
    if (at < start || at + count > start + bytes.size())
        return false;
    std::memcpy(data, bytes.constData() + (at - start), size_t(count));
    return true;
}

qint64 SongEndsFile::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    const qint64 count = qMin(maxSize, m_size - at);
    if (count <= 0)
        return 0;
    if (CopyFrom(m_head, 0, at, count, data) || CopyFrom(m_tail, m_tailStart, at, count, data))
        return count;
    // Bytes between head and tail, or a request crossing an edge, come straight from the file.
    return ReadAt(at, data, count);
}

} // namespace wc
