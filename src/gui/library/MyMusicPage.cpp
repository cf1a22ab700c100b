/*
 * Shows the music folder as a read-only file tree, rooted at the settings' music folder when
 * settings exist, or at whatever SetFolder is given later.
 */
#include "gui/library/MyMusicPage.h"

#include "config/ZephraSettings.h"

#include <QFileSystemModel>
#include <QHeaderView>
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
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->setAlternatingRowColors(true);
    // Without settings no root is set here, so SetFolder has to be called before a folder is
    // shown.
    if (HasSettings())
        SetFolder(Settings().MusicDir());
}

void TMyMusicPage::SetFolder(const QString &folder) { m_tree->setRootIndex(m_model->setRootPath(folder)); }

} // namespace wc
