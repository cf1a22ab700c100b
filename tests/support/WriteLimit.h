#pragma once

#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace wc::test {

// A full disk, as far as the writes of this process go: while it lives, no
// byte of a regular file at or beyond `bytes` can be written (the kernel cuts
// the write short or fails it with EFBIG, as ENOSPC would). Single-threaded
// tests only: it holds for the whole process.
class WriteLimit {
public:
    explicit WriteLimit(std::uint64_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~WriteLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    WriteLimit(const WriteLimit &) = delete;
    WriteLimit &operator=(const WriteLimit &) = delete;

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// Every file of a folder, hidden ones too: what a failed write left behind.
inline QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace wc::test
