#pragma once

#include <QListView>

namespace wc {

// The list of a playlist view. A drag carries the selected songs under a
// cursor that shows whether one song or several are on the way; the drops
// themselves are the view's business. User-interface thread only.
class TPlayListBox : public QListView {
    Q_OBJECT
public:
    explicit TPlayListBox(QWidget *parent = nullptr);

    // The cursor picture of a drag of count songs.
    static QPixmap DragCursor(int count);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace wc
