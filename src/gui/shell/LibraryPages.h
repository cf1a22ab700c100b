#pragma once

#include <QWidget>

class QFileSystemModel;
class QListWidget;
class QTreeView;
class QTreeWidget;

namespace wc {

// Simple pages the main window docks until the full library windows exist:
// the music folder as a file tree, and the playlists of the playlist folder.
class TMyMusicPage : public QWidget {
    Q_OBJECT
public:
    explicit TMyMusicPage(QWidget *parent = nullptr);
    void SetFolder(const QString &folder);

private:
    QFileSystemModel *m_model;
    QTreeView *m_tree;
};

// The playlists of the playlist folder, and the songs of the selected one.
class TPlaylistPage : public QWidget {
    Q_OBJECT
public:
    explicit TPlaylistPage(QWidget *parent = nullptr);
    // Re-reads the playlist folder and selects name when given (else keeps
    // the selection); the songs of the selected list are read again.
    void Refresh(const QString &select = QString());
    QListWidget *Lists() const { return m_list; }
    QTreeWidget *Songs() const { return m_songs; }

private:
    void ShowSongs();

    QListWidget *m_list;
    QTreeWidget *m_songs;
};

} // namespace wc
