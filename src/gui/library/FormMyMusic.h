#pragma once

#include <QWidget>

class QFileSystemModel;
class QIdentityProxyModel;
class QModelIndex;
class QTreeView;

namespace wc {

// The music folder as a file list, docked into the main window. It follows
// the folder by itself: a song filed by the recorder and files changed by
// other programs show without a refresh. A double click (or Return) opens a
// song with the desktop's program for it. User-interface thread only.
class TFormMyMusic : public QWidget {
    Q_OBJECT
public:
    explicit TFormMyMusic(QWidget *parent = nullptr);

    // Shows this folder (the music folder at first).
    void SetFolder(const QString &folder);
    QString Folder() const;
    // Reads the folder anew.
    void Refresh();
    // Column captions of the language now chosen.
    void Translate();

    QTreeView *FileListView() const { return m_view; }
    // Rows under the folder as shown now (for tests and the status line).
    int RowCount() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Open(const QModelIndex &index);

    QFileSystemModel *m_files;
    QIdentityProxyModel *m_captions;
    QTreeView *m_view;
};

} // namespace wc
