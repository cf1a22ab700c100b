/*
 * Builds the two simple library pages. One is a read-only file tree rooted at the configured music
 * folder. The other lists the playlist folder's .m3u files on the left and, on the right, the
 * songs of the selected file, read through a TPlayList. Both pages read the settings only when
 * HasSettings() reports a store, so they can be created without one and then stay empty.
 */
#include "gui/shell/LibraryPages.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "library/PlayList.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListWidget>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wc {

TMyMusicPage::TMyMusicPage(QWidget *parent)
    : QWidget(parent)
    , m_model(new QFileSystemModel(this))
    , m_tree(new QTreeView(this))
{
    setObjectName(QStringLiteral("FormMyMusic"));
    setWindowTitle(QStringLiteral("Meine Musik"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tree);
    // Read-only, so renaming or drag and drop in the view cannot change the files on disk.
    m_model->setReadOnly(true);
    m_tree->setModel(m_model);
    m_tree->setObjectName(QStringLiteral("TreeMyMusic"));
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->setAlternatingRowColors(true);
    // Without a settings store no root is set on the tree.
    if (HasSettings())
        SetFolder(Settings().MusicDir());
}

// setRootPath makes the model load and watch that folder and returns its index. Using that index
// as the view's root hides everything above the music folder.
void TMyMusicPage::SetFolder(const QString &folder) { m_tree->setRootIndex(m_model->setRootPath(folder)); }

TPlaylistPage::TPlaylistPage(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
    , m_songs(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FormPlaylistManager"));
    setWindowTitle(QStringLiteral("Playlisten"));
    m_list->setObjectName(QStringLiteral("ListPlaylists"));
    m_songs->setObjectName(QStringLiteral("TreeSongs"));
    m_songs->setRootIsDecorated(false);
    m_songs->setAlternatingRowColors(true);
    m_songs->setHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("Titel"), QStringLiteral("Interpret"), QStringLiteral("Dauer")});
    m_songs->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_list);
    splitter->addWidget(m_songs);
    // When the splitter is resized, the song tree takes three times the list's share of extra
    // width. The list starts at 220 pixels and the songs at 600.
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({220, 600});
    // The number column stays narrow, while the title and artist columns share the remaining
    // width.
    m_songs->setColumnWidth(0, 36);
    m_songs->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    // Each change of the selected playlist reloads the song tree. Refresh blocks this signal while
    // it rebuilds the list and then calls ShowSongs once itself.
    connect(m_list, &QListWidget::currentRowChanged, this, &TPlaylistPage::ShowSongs);
    Refresh();
}

void TPlaylistPage::Refresh(const QString &select)
{
    // Decides which name to select again: the given name, otherwise the text of the current item.
    // A plain Refresh() with "Rock" selected selects "Rock" again if that file still exists. If it
    // is gone, no row is current and the song tree stays empty.
    const QString keep = select.isEmpty() && m_list->currentItem() ? m_list->currentItem()->text() : select;
    // Without the blocker, clearing and refilling the list would reload the songs for every
    // intermediate row change.
    const QSignalBlocker block(m_list);
    m_list->clear();
    if (HasSettings()) {
        const QDir dir(Settings().PlaylistDir());
        const auto files
            = dir.entryInfoList({QStringLiteral("*.m3u"), QStringLiteral("*.M3U")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            m_list->addItem(file.completeBaseName());
            // The item shows the name without its last extension. It keeps the absolute path in
            // Qt::UserRole, which ShowSongs reads.
            m_list->item(m_list->count() - 1)->setData(Qt::UserRole, file.absoluteFilePath());
            if (file.completeBaseName() == keep)
                m_list->setCurrentRow(m_list->count() - 1);
        }
    }
    // Called directly because currentRowChanged was blocked while the list was filled.
    ShowSongs();
}

void TPlaylistPage::ShowSongs()
{
    m_songs->clear();
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    TPlayList list;
    // A fresh playlist object reads the selected file each time. Its songs are listed in file
    // order and numbered from 1. The duration, stored in days, is turned into whole seconds for
    // the "n:ss" text.
    list.LoadFromFile(item->data(Qt::UserRole).toString());
    for (int i = 0; i < list.Count(); ++i) {
        list.SelectEntry(i);
        auto *row = new QTreeWidgetItem(m_songs);
        row->setText(0, QString::number(i + 1));
        row->setText(1, list.Title());
        row->setText(2, list.Artist());
        row->setText(3, FormatSeconds(QStringLiteral("n:ss"), DaysToWholeSeconds(list.Duration())));
        row->setToolTip(1, list.FullPath());
    }
}

} // namespace wc
