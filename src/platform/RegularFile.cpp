/*
 * Refuses FIFOs, devices and sockets before a QFile is opened, using stat, which follows symbolic
 * links; any path stat cannot read is left for open to report.
 */
#include "platform/RegularFile.h"

#include <sys/stat.h>

namespace wc {

bool IsSpecialFile(const QString &path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false; // a missing file is the open's business
    return S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode);
}

bool OpenRegularFile(QFile &file, QIODevice::OpenMode mode)
{
    if (IsSpecialFile(file.fileName()))
        return false;
    return file.open(mode);
}

} // namespace wc
