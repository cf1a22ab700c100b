#pragma once

#include <QAbstractListModel>
#include <QFont>

class QMimeData;

namespace wc {

class TPlayList;

// How lines of one state are drawn: a colour as the settings store colours
// (0x00BBGGRR; -1 keeps the text colour) and font styles added to the line's.
struct TStateStyle {
    bool Enabled = true;
    int Colour = -1;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The display lines of a playlist for a list view, each line in the style of
// its entry's state: missing, else playing, else highlighted and/or marked;
// a partial recording that is neither missing nor playing has a style of its
// own. Follows the list's events row by row, so the view keeps its
// selection while songs are added, removed or moved; songs added one after
// the other are told as one step.
// User-interface thread only; the list must outlive the model.
class TPlayListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TPlayListModel(TPlayList &list, QObject *parent = nullptr);

    // The song's title and artist, for finding a line by typing.
    enum Role { TitleRole = Qt::UserRole + 1, ArtistRole };

    TStateStyle MissingStyle {true, -1, false, true};
    TStateStyle PlayingStyle {true, -1, true};
    TStateStyle HighlightStyle {true, 255};
    TStateStyle MarkedStyle {true, -1, false, false, false, true};
    TStateStyle PartialStyle {true, 0x1060B0};

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    // Songs are dragged as copies: a list moves them itself, and the
    // desktop's file manager must not take the files away from the list.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override;
    // The songs' full paths, marked as coming from this model.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The styles that apply to line row (in drawing order).
    QList<const TStateStyle *> StylesOf(int row) const;
    // Forgets any hint built so far (the language or the format changed).
    void SetHintFormat(const QString &format);
    void SetShowHints(bool show) { m_showHints = show; }
    // Songs added to the list are told to the views in one step when
    // control returns to the event loop (a list read from a file adds its
    // songs one by one); this tells them now.
    void Flush();

private:
    void Added();
    void Deleted(int index);
    void Moved(int from, int to);
    void Cleared();
    void Changed();
    void Sync();

    TPlayList &m_list;
    int m_rows = 0;
    int m_pendingRows = 0; // added to the list, not yet told
    bool m_syncPending = false;
    bool m_showHints = true;
    QString m_hintFormat;
};

} // namespace wc
