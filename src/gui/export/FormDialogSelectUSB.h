#pragma once

#include "gui/base/FormDialogOkCancel.h"

class QLabel;
class QListView;

namespace wc {

class RemovableDriveModel;

// The drive picker: the removable drives mounted now (below /media and
// /run/media), one line each, mount point and label, sorted, the first one
// selected, with the chosen drive's size and free space below. OK (or a
// double click, or Return in the list) takes the selected drive; with no
// drive only Cancel leaves. The list is read anew each time the picker is
// shown. User-interface thread only.
class TFormDialogSelectUSB : public TFormDialogOkCancel {
    Q_OBJECT
public:
    explicit TFormDialogSelectUSB(QWidget *parent = nullptr);

    // The mount point of the selected drive; empty for none.
    QString SelectedDrive() const;

    // Reads the drives again and selects the first.
    void Refresh();
    // Tests stand other volumes in through its MountedVolumes.
    RemovableDriveModel &Drives() const { return *m_drives; }
    QListView *ListBoxDevices() const { return m_list; }
    QPushButton *BitBtnOk() const { return ButtonOk(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RefreshTexts() override;

private:
    int SelectedRow() const;
    void UpdateState();

    RemovableDriveModel *m_drives;
    QListView *m_list;
    QLabel *m_caption;
    QLabel *m_size;
};

} // namespace wc
