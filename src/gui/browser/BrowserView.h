#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace wc {

// An embedded web page. The program's browsers show no context menu and send
// the client's user agent. The real one is Qt WebEngine; tests and machines
// without it use the plain text-browser twin.
class TBrowserView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    static QString UserAgent() { return QStringLiteral("brimwave Client 1.1"); }

    virtual void Navigate(const QUrl &url) = 0;
    virtual QUrl CurrentUrl() const = 0;
    virtual void Reload() = 0;
    // The source of the last page that finished loading (kept while the next
    // one loads); empty before any page loaded. Never blocks.
    virtual QString PageSource() const = 0;
    virtual bool IsLoading() const = 0;
    // A page for reading only: no scripts, no scroll bars, no drops.
    virtual void SetPlainPage() = 0;

    // Asked before every navigation of the page and every new window it asks
    // for; false cancels it. New windows that are allowed open in the
    // desktop browser.
    std::function<bool(const QUrl &)> NavigationFilter;

signals:
    void LoadFinished(bool ok);
    // PageSource holds the source of the page that finished loading.
    void SourceReady();
};

using BrowserFactory = std::function<TBrowserView *(QWidget *parent)>;
// Replaces the factory CreateBrowser uses (null restores the default).
void SetBrowserFactory(BrowserFactory factory);
TBrowserView *CreateBrowser(QWidget *parent);

// The plain twin: local HTML through QTextBrowser, no network, no scripts.
TBrowserView *CreateTextBrowser(QWidget *parent);
// The Qt WebEngine browser.
TBrowserView *CreateWebBrowser(QWidget *parent);

} // namespace wc
