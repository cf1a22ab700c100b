#pragma once

#include <QWidget>

class QListWidget;

namespace wc {

class TStringPlayList;

// The playlists of the playlist folder, and the songs of the selected one in
// a playlist view: the simple page the main window docks until the playlist
// manager exists. What the member changes in a list is written to its file
// at once, so a song filed meanwhile is never lost to an older copy.
// User-interface thread only.
class TPlaylistPage : public QWidget {
    Q_OBJECT
public:
    // The commands the playlist manager's view offers.
    static constexpr quint32 ViewMenuSet = 376880;
    static constexpr quint16 ViewButtonSet = 390;

    explicit TPlaylistPage(QWidget *parent = nullptr);
    // Re-reads the playlist folder and selects name when given (else keeps
    // the selection); the songs of the selected list are read again.
    void Refresh(const QString &select = QString());
    QListWidget *Lists() const { return m_list; }
    TStringPlayList *View() const { return m_view; }

private:
    void ShowSongs();
    void SaveChanges();

    QListWidget *m_list;
    TStringPlayList *m_view;
};

} // namespace wc
