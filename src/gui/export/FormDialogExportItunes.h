#pragma once

#include "export/MusicServerHandOver.h"
#include "gui/base/FormDialogOkCancel.h"

class QAction;
class QCheckBox;
class QLineEdit;

namespace wc {

class TPlayList;

// Hands the hub's songs to the music server of the house (MPD): copies them
// into the server's import folder (or, with "playlist only", hands them
// over where they are), puts them into a stored playlist of the given name
// (emptied first when asked), optionally with one album name for all. The
// hand-over runs under the wait window; its cancel stops before the next
// song and hands nothing over. A server that does not answer or refuses
// gives one error message and changes nothing. The window closes with OK
// afterwards, also after a cancel or an error.
// User-interface thread only; Transfer blocks, letting the events run
// between songs.
class TFormDialogExportItunes : public TFormDialogOkCancel {
    Q_OBJECT
public:
    explicit TFormDialogExportItunes(QWidget *parent = nullptr);

    // The songs to hand over; the hub's own list. Must outlive the window.
    void SetPlaylist(TPlayList *songs) { m_songs = songs; }
    // Puts the text into the playlist name and the album name fields.
    void SetName(const QString &name);

    // ActionOK.
    void Transfer();
    HandOverOptions Options() const;
    const HandOverResult &Result() const { return m_result; }

    QLineEdit *EditPlaylistname() const { return m_name; }
    QCheckBox *CheckBoxNoCopy() const { return m_noCopy; }
    QCheckBox *CheckBoxAlbumname() const { return m_setAlbum; }
    QLineEdit *EditAlbumname() const { return m_album; }
    QCheckBox *CheckBoxEmptyPlaylist() const { return m_emptyPlaylist; }
    QAction *ActionOK() const { return m_actionOk; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RefreshTexts() override;

private:
    void UpdateState();

    TPlayList *m_songs = nullptr;
    HandOverResult m_result;
    QLineEdit *m_name;
    QCheckBox *m_noCopy;
    QCheckBox *m_setAlbum;
    QLineEdit *m_album;
    QCheckBox *m_emptyPlaylist;
    QAction *m_actionOk;
};

} // namespace wc
