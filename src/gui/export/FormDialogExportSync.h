#pragma once

#include "export/DeviceSync.h"
#include "gui/base/FormDialogOkCancel.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;

namespace wc {

class SyncPlaylistModel;
class TPlayList;
class TStringPlayList;

// Keeps a portable player, mounted as a folder, in step with a list of the
// library (DeviceSync does the work): the player's lists (from its list
// file DeVoL.dpl, or a scan of its folders) and the library list in a check
// list, lists on the player in bold; every song the player will hold in the
// embedded playlist view (songs leaving it struck through); remove and
// restore songs, untick and tick lists (asked first), empty the player;
// the player's size, and what is used and free after the sync, with the
// share of the file system kept back (slack). Sync carries it out and
// writes the list file; the window stays open. Every long step (reading
// the player, loading a list, the sync) runs under the wait window, whose
// cancel stops before the next song and leaves a consistent player. When
// the songs will not fit the window says so.
//
// The caller sets the library list and the device, then shows the window;
// the player is read once the window is first shown.
// User-interface thread only; the long steps block, letting the events run
// between songs.
class TFormDialogExportSync : public TFormDialogOkCancel {
    Q_OBJECT
public:
    explicit TFormDialogExportSync(QWidget *parent = nullptr);
    ~TFormDialogExportSync() override;

    void SetLibraryList(const TPlayList &songs, const QString &name);
    // The player's top folder; false (nothing changes) when it is no folder.
    bool SetDevice(const QString &root);

    // The window's commands.
    void ReadDevice(bool forceRescan);
    void RefreshDevice();                // ActionRefreshDevice: asks first
    void TickList(int row, bool ticked); // a click on a check box: asks first
    void RemoveOrRestore(bool remove);   // ActionRemove, ActionAdd
    void EmptyDevice();                  // the view's empty-list button: asks first
    void Synchronize();                  // ActionSync
    bool Synced() const { return m_synced; }
    const SyncResult &LastResult() const { return m_result; }

    DeviceSync &Sync() { return m_sync; }
    TStringPlayList *StringPlayList() const { return m_view; }
    QListView *CheckListBoxPlaylists() const { return m_lists; }
    QLineEdit *EditName() const { return m_name; }
    QLineEdit *EditDrive() const { return m_drive; }
    QLineEdit *EditLastSync() const { return m_lastSync; }
    QCheckBox *CheckBoxWithPathes() const { return m_withPaths; }
    QCheckBox *CheckBoxNumbers() const { return m_numbers; }
    QAction *Action(const QString &name) const;
    QLabel *LabelDeviceSize() const { return m_deviceSize; }
    QLabel *LabelUsedSize() const { return m_usedSize; }
    QLabel *LabelFreeSize() const { return m_freeSize; }
    QProgressBar *GaugeDiskSize() const { return m_gauge; }
    // The totals of the songs the player will hold.
    QLabel *LabelTitleCount() const { return m_titleCount; }
    QLabel *LabelDuration() const { return m_duration; }
    QLabel *LabelSize() const { return m_size; }

protected:
    void showEvent(QShowEvent *event) override;
    void RefreshTexts() override;

private:
    void BuildControls();
    void BuildView();
    QAction *MakeAction(const char *name, const QString &caption, const QString &hint, const QKeySequence &key);
    // Shows the sync's song list in the view, with the cursor on line.
    void ShowSongs(int line);
    void ShowDeviceFields();
    void UpdateTotals();
    void UpdateActions();
    void WarnWhenFull();
    void ShowCaption();

    DeviceSync m_sync;
    SyncResult m_result;
    bool m_painted = false;
    bool m_synced = false;
    SyncPlaylistModel *m_listModel;
    TStringPlayList *m_view;
    QListView *m_lists;
    QLineEdit *m_name;
    QLineEdit *m_drive;
    QLineEdit *m_lastSync;
    QCheckBox *m_withPaths;
    QCheckBox *m_numbers;
    QLabel *m_deviceSize;
    QLabel *m_usedSize;
    QLabel *m_freeSize;
    QProgressBar *m_gauge;
    QLabel *m_titleCount;
    QLabel *m_duration;
    QLabel *m_size;
    QLabel *m_fits;
};

} // namespace wc
