#pragma once

#include <QWidget>

class QFileSystemModel;
class QTreeView;

namespace wc {

// The music folder as a file tree: the simple page the main window docks
// until the my-music window exists.
class TMyMusicPage : public QWidget {
    Q_OBJECT
public:
    explicit TMyMusicPage(QWidget *parent = nullptr);
    void SetFolder(const QString &folder);

private:
    QFileSystemModel *m_model;
    QTreeView *m_tree;
};

} // namespace wc
