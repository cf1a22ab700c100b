#pragma once

#include <QElapsedTimer>
#include <QListView>

namespace wc {

// The list of a playlist view. A drag carries the selected songs under a
// cursor that shows whether one song or several are on the way; the drops
// themselves are the view's business. Typing finds the next song whose
// title or artist begins with what was typed (ignoring case and accents),
// not the line's number. User-interface thread only.
class TPlayListBox : public QListView {
    Q_OBJECT
public:
    explicit TPlayListBox(QWidget *parent = nullptr);

    // The cursor picture of a drag of count songs.
    static QPixmap DragCursor(int count);

    void keyboardSearch(const QString &search) override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

} // namespace wc
