#pragma once

#include <QWidget>

class QFileSystemModel;
class QListWidget;
class QTreeView;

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

class TPlaylistPage : public QWidget {
    Q_OBJECT
public:
    explicit TPlaylistPage(QWidget *parent = nullptr);
    // Re-reads the playlist folder and selects name when given.
    void Refresh(const QString &select = QString());

private:
    QListWidget *m_list;
};

} // namespace wc
