#pragma once

#include <QWidget>

namespace wc {

class TBrowserView;

// The expert help: a small, slightly transparent browser window that stays
// on top at the left screen edge and may stay open while the user works.
// It frees itself when closed.
class TFormDialogExpertHtml : public QWidget {
    Q_OBJECT
public:
    explicit TFormDialogExpertHtml(QWidget *owner);

    // page: a local file path or a complete address.
    void Navigate(const QString &page);
    QString CurrentAddress() const;

protected:
    void moveEvent(QMoveEvent *event) override;

private:
    TBrowserView *m_browser;
};

} // namespace wc
