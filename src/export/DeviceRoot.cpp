#include "export/DeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wc {

namespace {

bool IsLink(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

DeviceRoot::DeviceRoot(const QString &root)
{
    const QFileInfo info(root);
    if (info.isDir())
        m_root = info.canonicalFilePath();
}

QString DeviceRoot::FromStored(const QString &stored) const
{
    if (!IsValid())
        return {};
    QString relative = stored;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // A ".." anywhere is refused rather than resolved: the list file of a
    // player is written by this program, which never writes one.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QLatin1String("..")))
        return {};
    const QString path = QDir::cleanPath(m_root + QLatin1Char('/') + relative);
    return Contains(path) ? path : QString();
}

QString DeviceRoot::ToStored(const QString &absolute) const
{
    const QString clean = QDir::cleanPath(absolute);
    const QString prefix = m_root == QLatin1String("/") ? m_root : m_root + QLatin1Char('/');
    if (!IsValid() || !clean.startsWith(prefix) || clean.size() == prefix.size())
        return {};
    QString stored = clean.mid(prefix.size() - 1);
    stored.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return stored;
}

bool DeviceRoot::Contains(const QString &path) const
{
    if (!IsValid() || !QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    const QString prefix = m_root == QLatin1String("/") ? m_root : m_root + QLatin1Char('/');
    if (!clean.startsWith(prefix) || clean.size() == prefix.size())
        return false;
    // Each part below the root, from the top down; parts that do not exist
    // yet cannot be links.
    qsizetype at = prefix.size();
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), at);
        const QString part = slash < 0 ? clean : clean.left(slash);
        if (IsLink(part))
            return false;
        if (slash < 0)
            return true;
        at = slash + 1;
    }
}

bool DeviceRoot::RemoveFile(const QString &path) const
{
    return Contains(path) && ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool DeviceRoot::RemoveFolderIfEmpty(const QString &folder) const
{
    return Contains(folder) && ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

bool DeviceRoot::MakeFolders(const QString &folder) const
{
    if (QDir::cleanPath(folder) == m_root)
        return IsValid();
    return Contains(folder) && QDir().mkpath(folder) && Contains(folder) && QFileInfo(folder).isDir();
}

bool DeviceRoot::MoveWithoutReplacing(const QString &from, const QString &to) const
{
    if (!Contains(from) || !Contains(to))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the check and the rename are two
    // steps, which is safe for the one program that writes the player.
    struct stat status { };
    if (::lstat(target.constData(), &status) == 0 || errno != ENOENT)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

} // namespace wc
