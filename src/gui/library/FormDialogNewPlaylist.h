#pragma once

#include "gui/base/FormFPDialogGlobal.h"

#include <QStringList>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace wc {

class TPlayList;
class TStringPlayList;
struct SongFilter;

// Builds the songs of a new playlist: reads the song files of one folder
// (not of its subfolders), adds each to the embedded playlist view and keeps
// those whose artist and title pass the filter fields. The playlist manager
// opens it and, after OK, saves Playlist() under ListName().
//
// Searching again adds only songs not yet in the list. OK with an empty list
// asks whether to create it anyway (No ends the dialog as cancelled);
// cancelling a list that holds songs asks first. A folder that does not
// exist or holds no song adds nothing and says nothing.
// User-interface thread only; Search blocks, showing the wait window, whose
// cancel button keeps the songs added until then.
class TFormDialogNewPlaylist : public TFormFPDialogGlobal {
    Q_OBJECT
public:
    explicit TFormDialogNewPlaylist(QWidget *parent = nullptr);
    ~TFormDialogNewPlaylist() override;

    // The playlist name field, or the new-playlist text when it is empty.
    QString ListName() const;
    // The songs found; the view's own list.
    TPlayList *Playlist() const;
    TStringPlayList *StringPlayList() const { return m_view; }
    // The song files the last search read from the folder, full paths.
    const QStringList &Files() const { return m_files; }

    // ActionSearch: reads the folder field's folder and adds its songs.
    void Search();

    QLineEdit *DirectoryEditMusicPath() const { return m_folder; }
    QToolButton *ButtonBrowseMusicPath() const { return m_browse; }
    QLineEdit *EditPlaylistname() const { return m_name; }
    QLineEdit *EditArtist() const { return m_artist; }
    QCheckBox *CheckBoxExactArtist() const { return m_exactArtist; }
    QLineEdit *EditTitle() const { return m_title; }
    QCheckBox *CheckBoxExactTitle() const { return m_exactTitle; }
    QAction *ActionSearch() const { return m_actionSearch; }
    QAction *ActionOK() const { return m_actionOk; }
    QAction *ActionCancel() const { return m_actionCancel; }

protected:
    void showEvent(QShowEvent *event) override;
    // A cancel while the list holds songs asks first; No keeps the dialog.
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RefreshTexts() override;

private:
    void BuildControls();
    // Leaving a filter field: it then holds the normalised form the
    // entries carry, so the two compare.
    void NormaliseArtistField();
    void NormaliseTitleField();
    SongFilter Filter() const;
    // False when the folder holds no song or the reading was cancelled.
    bool ReadFolder();
    void AddSongs();
    void SelectLastLine();
    void Ok();
    void EmptyList();
    void Browse();

    TStringPlayList *m_view;
    QLineEdit *m_folder;
    QToolButton *m_browse;
    QLineEdit *m_name;
    QLineEdit *m_artist;
    QCheckBox *m_exactArtist;
    QLineEdit *m_title;
    QCheckBox *m_exactTitle;
    QAction *m_actionSearch;
    QAction *m_actionOk;
    QAction *m_actionCancel;
    QPushButton *m_buttonSearch;
    QPushButton *m_buttonOk;
    QPushButton *m_buttonCancel;
    QStringList m_files;
};

} // namespace wc
