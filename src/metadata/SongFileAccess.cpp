/*
 * Sets the owner write bit on an existing file that the effective user owns, when the bit is
 * missing.
 */
#include "metadata/SongFileAccess.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace wc {

bool MakeOwnerWritable(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return false;
    const QFileDevice::Permissions permissions = file.permissions();
    if (permissions & QFileDevice::WriteOwner)
        return true;
    // A file owned by another user is left alone and still reported true.
    if (QFileInfo(fileName).ownerId() != ::geteuid())
        return true;
    return file.setPermissions(permissions | QFileDevice::WriteOwner);
}

} // namespace wc
