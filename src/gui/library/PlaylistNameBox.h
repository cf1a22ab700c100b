#pragma once

#include <QListWidget>

class QMimeData;

namespace wc {

// A list of playlist names that can be dragged onto one another: one page
// of the playlist manager. Each item holds the list's file in
// Qt::UserRole. Dropping is the manager's business (it watches the
// viewport); the box itself never moves its items.
// User-interface thread only.
class TPlaylistNameBox : public QListWidget {
    Q_OBJECT
public:
    explicit TPlaylistNameBox(QWidget *parent = nullptr);

    static constexpr int FileRole = Qt::UserRole;

    QString CurrentName() const;
    QString CurrentFile() const;
    // Row of the item named name; -1 when there is none.
    int RowOf(const QString &name) const;

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};

} // namespace wc
