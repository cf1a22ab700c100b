/*
 * Lists the playlist folder's .m3u files by name and loads the chosen one into a playlist view.
 * Before another list is loaded, any pending change to the list shown is written to its file.
 * Refresh rebuilds the names with the row signal blocked and then calls ShowSongs itself.
 * ShowSongs saves first, then loads, and puts back the selection and scroll position when the same
 * file is read again. Changes the member makes in the view reach SaveChanges through the view's
 * change callback.
 */
#include "gui/library/PlaylistPage.h"

#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"

#include <QDir>
#include <QListView>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace wc {

TPlaylistPage::TPlaylistPage(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
    , m_view(new TStringPlayList(this))
{
    setObjectName(QStringLiteral("FormPlaylistManager"));
    setWindowTitle(QStringLiteral("Playlisten"));
    m_list->setObjectName(QStringLiteral("ListPlaylists"));
    m_view->setObjectName(QStringLiteral("PlayListCtrl"));
    m_view->ShowLoadMessage = false; // lists are read again after every recording
    m_view->SetMenuSet(ViewMenuSet);
    m_view->SetButtonSet(ViewButtonSet);
    m_view->OnListChange = [this](TStringPlayList *) { SaveChanges(); };
    // A move only marks the list as modified; it is written when the view next reports a change,
    // or before another list is shown.
    m_view->OnListMove = [this](TStringPlayList *view, int, int) { view->Playlist()->Modified = true; };

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_list);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({220, 600});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    connect(m_list, &QListWidget::currentRowChanged, this, &TPlaylistPage::ShowSongs);
    Refresh();
}

void TPlaylistPage::Refresh(const QString &select)
{
    // Without a name to select, the current item's text is kept, so the same list is selected
    // again after the rebuild.
    const QString keep = select.isEmpty() && m_list->currentItem() ? m_list->currentItem()->text() : select;
    // Blocking stops clearing and refilling from calling ShowSongs for each row; it runs once at
    // the end.
    const QSignalBlocker block(m_list);
    m_list->clear();
    if (HasSettings()) {
        const QDir dir(Settings().PlaylistDir());
        const auto files
            = dir.entryInfoList({QStringLiteral("*.m3u"), QStringLiteral("*.M3U")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            m_list->addItem(file.completeBaseName());
            m_list->item(m_list->count() - 1)->setData(Qt::UserRole, file.absoluteFilePath());
            // When no file matches, no row is current and ShowSongs loads an empty file name.
            if (file.completeBaseName() == keep)
                m_list->setCurrentRow(m_list->count() - 1);
        }
    }
    ShowSongs();
}

void TPlaylistPage::ShowSongs()
{
    // Saving before LoadList keeps the shown list's changes from being lost when the view reads
    // another file.
    SaveChanges();
    const QListWidgetItem *item = m_list->currentItem();
    const QString fileName = item ? item->data(Qt::UserRole).toString() : QString();
    // The day's list is read again after every recording; the member's place
    // in it stays.
    const bool same = !fileName.isEmpty() && fileName == m_view->FileName();
    const QList<int> selected = m_view->SelectedLines();
    const int top = m_view->ListBox()->verticalScrollBar()->value();
    m_view->LoadList(fileName);
    if (same) {
        m_view->SelectLines(selected);
        m_view->ListBox()->verticalScrollBar()->setValue(top);
    }
}

void TPlaylistPage::SaveChanges()
{
    TPlayList &list = *m_view->Playlist();
    // Nothing is written for an unchanged list or one that has no file.
    if (!list.Modified || list.FileName().isEmpty())
        return;
    if (!list.SaveToFile(list.FileName())) {
        list.Modified = false; // told once; the file keeps what it held
        MsgError(Settings().FormatText(QStringLiteral("MSG_PlayListSaveFailed"), m_view->ListName()));
    }
}

} // namespace wc
