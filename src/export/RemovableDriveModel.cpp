/*
 * Lists the drives a player can be picked from. Refresh takes the volumes from MountedVolumes
 * (SystemVolumes unless replaced) and keeps those mounted below one of MediaFolders. It sorts them
 * by their display line and resets the model. rowCount and data serve that snapshot until the next
 * Refresh.
 */
#include "export/RemovableDriveModel.h"

#include <QStorageInfo>

#include <algorithm>

namespace wc {

// Mount "/media/x/PLAYER" with label "PLAYER" gives "/media/x/PLAYER PLAYER"; with no label, just
// the mount point.
QString RemovableDrive::Line() const { return label.isEmpty() ? mountPoint : mountPoint + QLatin1Char(' ') + label; }

RemovableDriveModel::RemovableDriveModel(QObject *parent)
    : QAbstractListModel(parent)
    , MountedVolumes(&RemovableDriveModel::SystemVolumes)
{
}

QList<RemovableDrive> RemovableDriveModel::SystemVolumes()
{
    QList<RemovableDrive> volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out, so sizes come only from readable
        // volumes.
        if (volume.isValid() && volume.isReady())
            volumes.append({volume.rootPath(), volume.name(), volume.bytesTotal(), volume.bytesAvailable()});
    }
    return volumes;
}

bool RemovableDriveModel::IsMedia(const QString &mountPoint) const
{
    // A slash must follow the folder: "/media/x" counts, while "/media" itself and "/mediafiles"
    // do not.
    return std::any_of(MediaFolders.cbegin(), MediaFolders.cend(),
        [&mountPoint](const QString &folder) { return mountPoint.startsWith(folder + QLatin1Char('/')); });
}

void RemovableDriveModel::Refresh()
{
    QList<RemovableDrive> drives;
    for (const RemovableDrive &volume : MountedVolumes())
        if (IsMedia(volume.mountPoint))
            drives.append(volume);
    // QString's < compares code units, so the order is case-sensitive.
    std::sort(drives.begin(), drives.end(),
        [](const RemovableDrive &a, const RemovableDrive &b) { return a.Line() < b.Line(); });
    // The whole list is replaced, so the model is reset rather than updated row by row.
    beginResetModel();
    m_drives = drives;
    endResetModel();
}

QString RemovableDriveModel::SelectedDrive(int row) const
{
    return row >= 0 && row < m_drives.size() ? m_drives.at(row).mountPoint : QString();
}

int RemovableDriveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_drives.size());
}

QVariant RemovableDriveModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_drives.size())
        return {};
    const RemovableDrive &drive = m_drives.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return drive.Line();
    case MountPointRole: return drive.mountPoint;
    case LabelRole: return drive.label;
    case BytesTotalRole: return drive.bytesTotal;
    case BytesFreeRole: return drive.bytesFree;
    default: return {};
    }
}

} // namespace wc
