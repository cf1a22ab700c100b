/*
 * Presents a TPlayList as rows for a playlist view, giving each line's text, font, colour and
 * hint, plus drag data with the selected songs' paths. The model keeps its own row count, m_rows,
 * and changes it only inside begin/end notifications. Additions are counted and told on the next
 * event-loop turn by Flush. Deletions and moves are told at once, after any pending additions.
 * Every other change schedules a single Sync, which resets the model when the counts differ and
 * otherwise repaints every row.
 */
#include "gui/library/PlayListModel.h"

#include "gui/library/SongDrag.h"
#include "library/PlayList.h"
#include "library/SongCompleteness.h"
#include "library/SongHint.h"

#include <QBrush>
#include <QColor>
#include <QTimer>

namespace wc {

namespace {

// The low byte is red, the next green and the third blue, so 0x0000FF gives pure red.
QColor ColourOf(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

} // namespace

TPlayListModel::TPlayListModel(TPlayList &list, QObject *parent)
    : QAbstractListModel(parent)
    , m_list(list)
    , m_rows(list.Count())
    , m_hintFormat(SongHintFormat())
{
    connect(&m_list, &TPlayList::OnAdd, this, &TPlayListModel::Added);
    connect(&m_list, &TPlayList::OnDelete, this, &TPlayListModel::Deleted);
    connect(&m_list, &TPlayList::OnMove, this, &TPlayListModel::Moved);
    connect(&m_list, &TPlayList::OnClear, this, &TPlayListModel::Cleared);
    connect(&m_list, &TPlayList::OnChange, this, &TPlayListModel::Changed);
    connect(&m_list, &TPlayList::OnPlayingChange, this, &TPlayListModel::Changed);
}

int TPlayListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant TPlayListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= m_rows)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const QStringList *lines = m_list.Strings();
        return lines && row < lines->size() ? lines->at(row) : QString();
    }
    case Qt::FontRole: {
        const auto styles = StylesOf(row);
        if (styles.isEmpty())
            return QVariant();
        QFont font;
        // An enabled style can only add bold, italic, underline or strike-out; none takes one
        // away.
        for (const TStateStyle *style : styles) {
            font.setBold(font.bold() || style->Bold);
            font.setItalic(font.italic() || style->Italic);
            font.setUnderline(font.underline() || style->Underline);
            font.setStrikeOut(font.strikeOut() || style->StrikeOut);
        }
        return font;
    }
    case Qt::ForegroundRole: {
        int colour = -1;
        // The last enabled style whose colour is not -1 wins; with none, the view keeps its own
        // colour.
        for (const TStateStyle *style : StylesOf(row))
            colour = style->Colour == -1 ? colour : style->Colour;
        return colour == -1 ? QVariant() : QVariant(QBrush(ColourOf(colour)));
    }
    case Qt::ToolTipRole: return m_showHints ? SongHint(m_list, row, m_hintFormat) : QString();
    case TitleRole: return m_list.EntryAt(row) ? m_list.EntryAt(row)->Title : QString();
    case ArtistRole: return m_list.EntryAt(row) ? m_list.EntryAt(row)->Artist : QString();
    default: return QVariant();
    }
}

QList<const TStateStyle *> TPlayListModel::StylesOf(int row) const
{
    QList<const TStateStyle *> styles;
    // SelectEntry moves the list's current entry, so the saved one is selected again before
    // returning.
    const int saved = m_list.CurrentIndex();
    const TPlayListType *entry = m_list.SelectEntry(row);
    if (entry) {
        const auto add = [&styles](const TStateStyle &style) {
            if (style.Enabled)
                styles << &style;
        };
        // A missing file or the playing song shows only that style; the partial, highlight and
        // marked styles can combine.
        if (!entry->FileExists) {
            add(MissingStyle);
        } else if (entry->Playing) {
            add(PlayingStyle);
        } else {
            if (!PartialReasonOf(entry->Comment()).isNull() || IsPartialFile(entry->FileName))
                add(PartialStyle);
            if (entry->Highlighted)
                add(HighlightStyle);
            if (entry->Marked)
                add(MarkedStyle);
        }
    }
    m_list.SelectEntry(saved);
    return styles;
}

Qt::ItemFlags TPlayListModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // Valid rows can be dragged; the invalid index stands for the view's empty space, which
    // accepts drops.
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags | Qt::ItemIsDropEnabled;
}

Qt::DropActions TPlayListModel::supportedDropActions() const { return Qt::CopyAction; }

QStringList TPlayListModel::mimeTypes() const { return {QString::fromLatin1(songdrag::SongsType)}; }

QMimeData *TPlayListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.row() < m_rows)
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int row : rows) {
        if (const auto *entry = m_list.EntryAt(row))
            paths << entry->Path + entry->FileName;
    }
    return songdrag::Make(songdrag::SongsType, paths, this);
}

void TPlayListModel::SetHintFormat(const QString &format) { m_hintFormat = format; }

void TPlayListModel::Added()
{
    // Only the first addition since the last flush schedules Flush; later ones just add to the
    // count.
    if (m_pendingRows++ == 0)
        QTimer::singleShot(0, this, &TPlayListModel::Flush);
}

void TPlayListModel::Flush()
{
    // A list that shrank meanwhile is brought in step by Sync.
    const int rows = qMin(m_pendingRows, m_list.Count() - m_rows);
    m_pendingRows = 0;
    if (rows <= 0)
        return;
    beginInsertRows(QModelIndex(), m_rows, m_rows + rows - 1);
    m_rows += rows;
    endInsertRows();
}

void TPlayListModel::Deleted(int index)
{
    // The rows added and not told yet are told first (the list still held
    // the deleted song when they came), so the list's row numbers are the
    // views' again.
    if (m_pendingRows > 0) {
        m_pendingRows = 0;
        // The +1 counts the song the list has already lost. With m_rows 10, two additions pending
        // and the list now at 11, rows is 2 and m_rows becomes 12 before the removal.
        const int rows = m_list.Count() + 1 - m_rows;
        if (rows > 0) {
            beginInsertRows(QModelIndex(), m_rows, m_rows + rows - 1);
            m_rows += rows;
            endInsertRows();
        }
    }
    // An index the views never saw cannot be removed as a row, so Sync brings the counts together.
    if (index < 0 || index >= m_rows)
        return Sync();
    beginRemoveRows(QModelIndex(), index, index);
    --m_rows;
    endRemoveRows();
}

void TPlayListModel::Moved(int from, int to)
{
    Flush();
    if (from < 0 || to < 0 || from >= m_rows || to >= m_rows || from == to)
        return;
    // Qt's destination is the row to insert before, so a move down needs to + 1: moving row 2 to 5
    // passes 6.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    endMoveRows();
}

void TPlayListModel::Cleared()
{
    beginResetModel();
    m_rows = m_list.Count();
    m_pendingRows = 0;
    endResetModel();
}

// A list tells of a change before it tells what changed; what is left to do
// once it has told everything (a sort, a new rating, a refreshed line) is
// done when control returns to the event loop, once for many changes.
void TPlayListModel::Changed()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, &TPlayListModel::Sync);
}

void TPlayListModel::Sync()
{
    m_syncPending = false;
    // Pending additions are told first, so a list that only grew is not reset.
    Flush();
    if (m_rows != m_list.Count()) {
        beginResetModel();
        m_rows = m_list.Count();
        m_pendingRows = 0;
        endResetModel();
    } else if (m_rows > 0) {
        // With equal counts every row is repainted, because a sort or a rating change can touch
        // any line.
        emit dataChanged(index(0), index(m_rows - 1));
    }
}

} // namespace wc
