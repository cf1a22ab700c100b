/*
 * Shows pages in a plain text browser. A local file is loaded and rendered, while any other
 * address is only shown as escaped text and reported as not loaded.
 */
#include "app/BrowserView.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace wc {

namespace {

class TextBrowserView final : public TBrowserView {
public:
    explicit TextBrowserView(QWidget *parent)
        : TBrowserView(parent)
        , m_text(new QTextBrowser(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_text);
        m_text->setContextMenuPolicy(Qt::NoContextMenu);
        // Clicked links are not followed by the widget itself.
        m_text->setOpenLinks(false);
        m_text->setFrameShape(QFrame::NoFrame);
    }

    void Navigate(const QUrl &url) override
    {
        // The address is kept here because a non-local address never becomes the browser's source.
        m_url = url;
        if (url.isLocalFile()) {
            m_text->setSource(url);
            // Success means only that the file gave some text; an empty page reports failure.
            emit LoadFinished(!m_text->toPlainText().isEmpty());
        } else {
            m_text->setHtml(QStringLiteral("<p>%1</p>").arg(url.toString().toHtmlEscaped()));
            emit LoadFinished(false);
        }
    }

    QUrl CurrentUrl() const override { return m_url; }

private:
    QTextBrowser *m_text;
    QUrl m_url;
};

} // namespace

TBrowserView *CreateTextBrowser(QWidget *parent) { return new TextBrowserView(parent); }

} // namespace wc
