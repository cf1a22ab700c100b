/*
 * Sets up a single-selection list of playlist names that starts drags as copies and accepts drops
 * on its viewport. Dragged items are packed into the shared drag format under the playlist kind,
 * one name per item. The current item's text and stored file are read straight from the item, and
 * a lookup by name compares the whole text, case included.
 */
#include "gui/library/PlaylistNameBox.h"

#include "gui/library/SongDrag.h"

namespace wc {

TPlaylistNameBox::TPlaylistNameBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    viewport()->setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

// Both accessors return an empty string when no item is current.
QString TPlaylistNameBox::CurrentName() const { return currentItem() ? currentItem()->text() : QString(); }

QString TPlaylistNameBox::CurrentFile() const
{
    return currentItem() ? currentItem()->data(FileRole).toString() : QString();
}

int TPlaylistNameBox::RowOf(const QString &name) const
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text() == name)
            return row;
    }
    return -1;
}

QStringList TPlaylistNameBox::mimeTypes() const { return {QString::fromLatin1(songdrag::PlaylistType)}; }

QMimeData *TPlaylistNameBox::mimeData(const QList<QListWidgetItem *> &items) const
{
    QStringList names;
    for (const QListWidgetItem *item : items)
        names << item->text();
    return songdrag::Make(songdrag::PlaylistType, names, this);
}

} // namespace wc
