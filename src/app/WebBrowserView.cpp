/*
 * Shows pages in an embedded web engine view; its load-finished signal is passed on as
 * LoadFinished, and the current address is read straight from the view.
 */
#include "app/BrowserView.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace wc {

namespace {

class WebBrowserView final : public TBrowserView {
public:
    explicit WebBrowserView(QWidget *parent)
        : TBrowserView(parent)
        , m_view(new QWebEngineView(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_view->setAcceptDrops(false);
        // The agent is set on the shared default profile, so it applies to every view using that
        // profile, not only this one.
        QWebEngineProfile::defaultProfile()->setHttpUserAgent(UserAgent());
        connect(m_view, &QWebEngineView::loadFinished, this, &TBrowserView::LoadFinished);
    }

    void Navigate(const QUrl &url) override { m_view->setUrl(url); }
    QUrl CurrentUrl() const override { return m_view->url(); }

private:
    QWebEngineView *m_view;
};

} // namespace

TBrowserView *CreateWebBrowser(QWidget *parent) { return new WebBrowserView(parent); }

} // namespace wc
