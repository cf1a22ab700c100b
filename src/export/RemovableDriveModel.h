#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

namespace wc {

// A removable drive as the drive picker lists it.
struct RemovableDrive {
    QString mountPoint; // the folder it is mounted on, "/media/anna/PLAYER"
    QString label;      // its volume label, may be empty
    qint64 bytesTotal = 0;
    qint64 bytesFree = 0;
    // The line the picker shows: mount point, a blank, the label.
    QString Line() const;
};

// The drives a portable player can be chosen from: the mounted volumes below
// the folders the desktop mounts removable media on (/media, /run/media),
// ordered by their line, with label, size and free space. The picker window
// shows the lines and hands SelectedDrive on to the sync.
// User-interface thread; Refresh asks the system (one statfs per volume).
class RemovableDriveModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        MountPointRole = Qt::UserRole + 1, // QString
        LabelRole,                         // QString
        BytesTotalRole,                    // qint64
        BytesFreeRole,                     // qint64
    };

    explicit RemovableDriveModel(QObject *parent = nullptr);

    // The mounted volumes; the system's unless a test stands in others.
    std::function<QList<RemovableDrive>()> MountedVolumes;
    // Which mount points count as removable media (the folder and below).
    QStringList MediaFolders {QStringLiteral("/media"), QStringLiteral("/run/media")};

    // Lists the drives anew.
    void Refresh();
    const QList<RemovableDrive> &Drives() const { return m_drives; }
    // The mount point of the drive on that row; empty for no row.
    QString SelectedDrive(int row) const;
    // The row the picker selects first: 0, or -1 with no drive.
    int FirstRow() const { return m_drives.isEmpty() ? -1 : 0; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The system's mounted volumes that are ready.
    static QList<RemovableDrive> SystemVolumes();

private:
    bool IsMedia(const QString &mountPoint) const;

    QList<RemovableDrive> m_drives;
};

} // namespace wc
