#include "gui/library/PlayListBox.h"

#include "gui/library/PlayListFilter.h"
#include "gui/library/PlayListModel.h"

#include <QApplication>
#include <QDrag>
#include <QPainter>
#include <QPixmap>

namespace wc {

TPlayListBox::TPlayListBox(QWidget *parent)
    : QListView(parent)
{
    viewport()->setAcceptDrops(true);
}

// One sheet for a song, a small stack of them for several.
QPixmap TPlayListBox::DragCursor(int count)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const int sheets = count > 1 ? 3 : 1;
    for (int sheet = sheets - 1; sheet >= 0; --sheet) {
        const QRect rect(8 + 4 * sheet, 6 + 4 * sheet, 14, 18);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(rect);
        painter.drawLine(rect.left() + 3, rect.top() + 5, rect.right() - 3, rect.top() + 5);
        painter.drawLine(rect.left() + 3, rect.top() + 9, rect.right() - 3, rect.top() + 9);
    }
    // The arrow's tip is the hot spot, top left.
    painter.setBrush(Qt::black);
    const QPoint arrow[] = {{0, 0}, {0, 10}, {3, 7}, {7, 7}};
    painter.drawPolygon(arrow, 4);
    return picture;
}

void TPlayListBox::keyboardSearch(const QString &search)
{
    QAbstractItemModel *lines = model();
    if (!lines || search.isEmpty())
        return;
    // Letters typed in quick succession make one word.
    const bool more = m_sinceTyped.isValid() && m_sinceTyped.elapsed() < QApplication::keyboardInputInterval();
    m_typed = more ? m_typed + search : search;
    m_sinceTyped.start();
    const QString wanted = TPlayListFilter::Folded(m_typed);
    const int rows = lines->rowCount();
    // A new word starts below the current line; a longer one may stay on it.
    const int start = currentIndex().isValid() ? currentIndex().row() + (more ? 0 : 1) : 0;
    for (int i = 0; i < rows; ++i) {
        const QModelIndex index = lines->index((start + i) % rows, 0);
        const auto begins
            = [&](int role) { return TPlayListFilter::Folded(index.data(role).toString()).startsWith(wanted); };
        if (begins(TPlayListModel::TitleRole) || begins(TPlayListModel::ArtistRole)) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
            return;
        }
    }
}

void TPlayListBox::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList indexes = selectionModel()->selectedRows();
    if (indexes.isEmpty() || !model())
        return;
    QMimeData *data = model()->mimeData(indexes);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap cursor = DragCursor(int(indexes.size()));
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction})
        drag->setDragCursor(cursor, action);
    // Songs are never taken from the list by a drag: the list moves them
    // itself when they are dropped on it.
    drag->exec(supportedActions & (Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
}

} // namespace wc
