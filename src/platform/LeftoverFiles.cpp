/*
 * Lists the folder's files that the predicate claims and whose last change is at least
 * LeftoverSeconds old, with both times taken in UTC.
 */
#include "platform/LeftoverFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace wc {

QStringList LeftoverFiles(const QString &folder, const std::function<bool(const QString &fileName)> &ours)
{
    QStringList leftovers;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        // A change time in the future gives a negative age, so that file is skipped.
        if (ours(entry.fileName()) && entry.lastModified().toUTC().secsTo(now) >= LeftoverSeconds)
            leftovers.append(entry.filePath());
    }
    return leftovers;
}

} // namespace wc
