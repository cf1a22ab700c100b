/*
 * Shows DeviceSync's playlists as checkable rows, reading each value from DeviceSync when asked
 * and resetting on every listsChanged. A tick from the view is not stored here: setData emits
 * tickRequested, and the row changes only after DeviceSync later signals listsChanged.
 */
#include "export/SyncPlaylistModel.h"

#include "export/DeviceSync.h"

namespace wc {

SyncPlaylistModel::SyncPlaylistModel(DeviceSync &sync, QObject *parent)
    : QAbstractListModel(parent)
    , m_sync(sync)
{
    // Every change of the lists is small; the view reads them all again.
    connect(&m_sync, &DeviceSync::listsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int SyncPlaylistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sync.Lists().Count();
}

QVariant SyncPlaylistModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= m_sync.Lists().Count())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_sync.Lists().Name(row);
    // The tick shown comes from DeviceSync::LineTicked, not from the list entry's own Ticked.
    case Qt::CheckStateRole: return m_sync.LineTicked(row) ? Qt::Checked : Qt::Unchecked;
    case OnDeviceRole: return m_sync.Lists().Kind(row) == SyncListKind::OnDevice;
    default: return {};
    }
}

bool SyncPlaylistModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Always gives false, so the view's check state follows only what DeviceSync reports.
    if (index.isValid() && role == Qt::CheckStateRole)
        emit tickRequested(index.row(), value.toInt() == Qt::Checked);
    return false;
}

Qt::ItemFlags SyncPlaylistModel::flags(const QModelIndex &index) const
{
    // Every row, valid or not, is made checkable on top of the base flags.
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

} // namespace wc
