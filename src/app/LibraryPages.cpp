/*
 * Builds two simple pages: a read-only file tree of one music folder, and a list of the playlist
 * files found in the playlist folder. Both take their folders from the installed settings and stay
 * empty when no settings are installed. TMyMusicPage can be moved to another folder with
 * SetFolder, and TPlaylistPage is filled again, with an optional selection, by Refresh.
 */
#include "app/LibraryPages.h"

#include "config/ZephraSettings.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeView>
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
    m_model->setReadOnly(true);
    m_tree->setModel(m_model);
    m_tree->setObjectName(QStringLiteral("TreeMyMusic"));
    // The name column takes all spare width; the model's other columns keep their own widths.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->setAlternatingRowColors(true);
    if (HasSettings())
        SetFolder(Settings().MusicDir());
}

void TMyMusicPage::SetFolder(const QString &folder)
{
    // setRootPath starts the model loading that folder and returns its index; making it the tree's
    // root hides everything above the folder.
    m_tree->setRootIndex(m_model->setRootPath(folder));
}

TPlaylistPage::TPlaylistPage(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("FormPlaylistManager"));
    setWindowTitle(QStringLiteral("Playlisten"));
    m_list->setObjectName(QStringLiteral("ListPlaylists"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    Refresh();
}

void TPlaylistPage::Refresh(const QString &select)
{
    m_list->clear();
    if (!HasSettings())
        return;
    const QDir dir(Settings().PlaylistDir());
    // Only files ending in .m3u or .M3U are listed, sorted by name, and each is shown by its name
    // without the suffix.
    const auto files = dir.entryInfoList({QStringLiteral("*.m3u"), QStringLiteral("*.M3U")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        m_list->addItem(file.completeBaseName());
        // The row just added is the last one, so count() - 1 makes the matching playlist current.
        if (file.completeBaseName() == select)
            m_list->setCurrentRow(m_list->count() - 1);
    }
}

} // namespace wc
