#pragma once

#include <QAbstractListModel>

namespace wc {

class DeviceSync;

// The check list of a sync's playlists for a list view: one row per list of
// DeviceSync::Lists(), its name, its tick, and whether it is on the player
// (the window draws those bold). A tick the member gives is not applied
// here: tickRequested goes to the window, which asks and then calls
// DeviceSync::TickList. User-interface thread.
class SyncPlaylistModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        OnDeviceRole = Qt::UserRole + 1, // bool: a list found on the player
    };

    explicit SyncPlaylistModel(DeviceSync &sync, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void tickRequested(int row, bool ticked);

private:
    DeviceSync &m_sync;
};

} // namespace wc
