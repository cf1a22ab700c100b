#include "platform/FileOwner.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace wc {

std::optional<FileOwner> FileOwner::Of(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileOwner {unsigned(info.st_uid), unsigned(info.st_gid)};
}

bool FileOwner::GiveTo(int fd) const
{
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return false;
    if (info.st_uid == uid && info.st_gid == gid)
        return true;
    if (::fchown(fd, uid_t(uid), gid_t(gid)) == 0)
        return true;
    // Only root gives a file away; a member of the group may still keep it.
    return ::fchown(fd, uid_t(-1), gid_t(gid)) == 0;
}

} // namespace wc
