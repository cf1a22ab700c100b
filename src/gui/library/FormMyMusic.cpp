/*
 * Shows one folder as a sortable, read-only file tree. A QFileSystemModel reads the folder, a
 * CaptionedFiles proxy puts language texts over its column captions, and the tree view shows the
 * proxy. Every index passed between the view and the file model goes through the proxy's
 * mapFromSource or mapToSource. When settings exist, the shown folder follows the music folder
 * setting, and the captions are read again each time the widget is shown.
 */
#include "gui/library/FormMyMusic.h"

#include "config/ZephraSettings.h"

#include <QDesktopServices>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace wc {

namespace {

// The file model's columns under the captions of the chosen language.
class CaptionedFiles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Captions by column; an empty entry keeps the file model's own caption for that column.
    QStringList captions;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only horizontal display text is replaced. Sections out of range and empty captions fall
        // through to the file model's header.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions.size()
            && !captions[section].isEmpty())
            return captions[section];
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

} // namespace

TFormMyMusic::TFormMyMusic(QWidget *parent)
    : QWidget(parent)
    , m_files(new QFileSystemModel(this))
    , m_captions(new CaptionedFiles(this))
    , m_view(new QTreeView(this))
{
    setObjectName(QStringLiteral("FormMyMusic"));
    setWindowTitle(QStringLiteral("Meine Musik"));
    m_files->setReadOnly(true);
    m_captions->setSourceModel(m_files);
    m_view->setObjectName(QStringLiteral("FileListView"));
    m_view->setModel(m_captions);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(0, Qt::AscendingOrder);
    m_view->setAlternatingRowColors(true);
    m_view->setUniformRowHeights(true);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->header()->setStretchLastSection(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    connect(m_view, &QTreeView::activated, this, &TFormMyMusic::Open);
    if (HasSettings()) {
        SetFolder(Settings().MusicDir());
        // Of the main window notifications, only the music folder change is acted on; the folder
        // is then read from the settings again.
        connect(&Settings(), &TZephraSettings::MainWindowNotification, this, [this](int code, int) {
            if (code == TZephraSettings::NotifyMusicDirChanged)
                SetFolder(Settings().MusicDir());
        });
    }
    Translate();
}

void TFormMyMusic::SetFolder(const QString &folder)
{
    // setRootPath returns an index of the file model. The view only knows proxy indexes, so it is
    // mapped before it becomes the root.
    m_view->setRootIndex(m_captions->mapFromSource(m_files->setRootPath(folder)));
}

QString TFormMyMusic::Folder() const { return m_files->rootPath(); }

void TFormMyMusic::Refresh()
{
    // The model watches the folder itself; setting the root again makes it
    // read what a watcher may have missed (a folder on a network share).
    const QString folder = m_files->rootPath();
    m_files->setRootPath(QString());
    SetFolder(folder);
}

void TFormMyMusic::Translate()
{
    if (HasSettings())
        setWindowTitle(Settings().Text(QStringLiteral("TXT_MyMusicCaption")));
    // m_captions is declared as the plain proxy type but is built as CaptionedFiles in the
    // constructor, so the cast holds.
    auto *captioned = static_cast<CaptionedFiles *>(m_captions);
    captioned->captions.clear();
    for (int column = 0; column < m_files->columnCount(); ++column) {
        const QString key = QStringLiteral("TXT_MyMusicListView%1").arg(column);
        const QString text = HasSettings() ? Settings().Text(key) : QString();
        // A text equal to its own key counts as untranslated. For example, "TXT_MyMusicListView2"
        // coming back unchanged stores an empty caption, so column 2 keeps the file model's
        // caption.
        captioned->captions << (text == key ? QString() : text);
    }
    // Tells the view to read all column captions again at once.
    emit m_captions->headerDataChanged(Qt::Horizontal, 0, m_files->columnCount() - 1);
}

int TFormMyMusic::RowCount() const { return m_captions->rowCount(m_view->rootIndex()); }

void TFormMyMusic::showEvent(QShowEvent *event)
{
    // Translating before the show lets a language chosen while the widget was hidden appear.
    Translate();
    QWidget::showEvent(event);
}

void TFormMyMusic::Open(const QModelIndex &index)
{
    const QString path = m_files->filePath(m_captions->mapToSource(index));
    // Folders are left to the tree's own expanding; only files are handed to the desktop.
    if (!m_files->isDir(m_captions->mapToSource(index)))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace wc
