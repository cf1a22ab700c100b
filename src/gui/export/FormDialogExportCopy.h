#pragma once

#include "export/FolderExport.h"
#include "gui/base/FormDialogOkCancel.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace wc {

class TPlayList;

// Copies the hub's songs into a folder named after the list, below the
// export folder: optionally split into Part1, Part2, ... by megabytes or
// minutes, each copy named from its tags (numbered from 001 in every
// folder, or plain), and with a playlist file in every folder. The folder
// field is checked when it is left (empty refused, a missing folder made
// after asking); the folder it then names is remembered as the export
// folder. The split sizes and the name format are read from the settings
// (EXPORTDLG) when the window is made and written back when it goes, copied
// or not. Copy runs under the wait window, whose cancel stops before the
// next song: the copies made so far stay whole, no partial file is left,
// and the playlist of the folder under way is not written. The window then
// closes with OK. User-interface thread only; Copy blocks, letting the
// events run between songs.
class TFormDialogExportCopy : public TFormDialogOkCancel {
    Q_OBJECT
public:
    explicit TFormDialogExportCopy(QWidget *parent = nullptr);
    ~TFormDialogExportCopy() override;

    // The songs to copy; the hub's own list, not copied. Must outlive the
    // window.
    void SetPlaylist(TPlayList *songs);
    // The list's name, as a playlist name (CapitaliseName).
    void SetListName(const QString &name);

    // Leaving the folder field, as described above; false when the field
    // was set back (and keeps the focus).
    bool LeaveFolderField();
    // ActionOK.
    void Copy();
    const FolderExportResult &Result() const { return m_result; }
    FolderExportOptions Options() const;

    QLineEdit *DirectoryEditExport() const { return m_folder; }
    QToolButton *ButtonBrowseExport() const { return m_browse; }
    QLineEdit *EditPlaylistname() const { return m_name; }
    QCheckBox *CheckBoxCreatePlaylist() const { return m_createPlaylist; }
    QGroupBox *RadioGroupSelection() const { return m_selection; }
    QRadioButton *SplitButton(SplitMode mode) const;
    QSpinBox *RxSpinEditMaxSize() const { return m_maxSize; }
    QSpinBox *RxSpinEditMaxMinutes() const { return m_maxMinutes; }
    QRadioButton *RadioBoxFormat1() const { return m_format1; }
    QRadioButton *RadioBoxFormat2() const { return m_format2; }
    QAction *ActionOK() const { return m_actionOk; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RefreshTexts() override;

private:
    void BuildControls();
    void LoadSettings();
    void SaveSettings() const;
    SplitMode Split() const;
    void UpdateState();
    void RefuseFolder(const QString &message);
    void Browse();
    void WarnWhenFull();

    TPlayList *m_songs = nullptr;
    FolderExportResult m_result;
    QString m_enteredFolder;
    bool m_checking = false;
    QLineEdit *m_folder;
    QToolButton *m_browse;
    QLineEdit *m_name;
    QCheckBox *m_createPlaylist;
    QGroupBox *m_selection;
    QRadioButton *m_split[3];
    QSpinBox *m_maxSize;
    QSpinBox *m_maxMinutes;
    QGroupBox *m_format;
    QRadioButton *m_format1;
    QRadioButton *m_format2;
    QAction *m_actionOk;
};

} // namespace wc
