/*
 * Shows a page in a QTextBrowser without scripts or styles. Navigate reads local files at once and
 * fetches http(s) pages through the shared ServiceNetwork manager. Both paths end in Show, which
 * stores the source and emits LoadFinished and then SourceReady. Link clicks are resolved against
 * the current URL, passed through NavigationFilter and sent back into Navigate. At most one reply
 * is pending, tracked in m_reply and cancelled by Abort.
 */
#include "gui/browser/BrowserView.h"

#include "service/ServiceNetwork.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace wc {

namespace {

// Decodes as UTF-8 in one pass. Any invalid byte makes the whole page fall back to Latin-1.
QString decodePage(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The plain twin of the web browser: shows HTML without scripts or styles.
// Local pages are read from disk; web pages come through the program's
// shared network access, so they carry the service's cookies.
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
        // With link opening off, every click reaches the anchorClicked handler below, so relative
        // links resolve and the filter decides.
        m_text->setOpenLinks(false);
        m_text->setFrameShape(QFrame::NoFrame);
        connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
            const QUrl target = m_url.resolved(link);
            if (NavigationFilter && !NavigationFilter(target))
                return;
            Navigate(target);
        });
    }

    ~TextBrowserView() override { Abort(); }

    void Navigate(const QUrl &url) override
    {
        // Cancels a pending fetch first, so a late reply for the previous address cannot overwrite
        // the new page.
        Abort();
        m_url = url;
        if (url.isLocalFile()) {
            QFile file(url.toLocalFile());
            const bool ok = file.open(QIODevice::ReadOnly);
            Show(ok ? decodePage(file.readAll()) : QString(), ok);
        } else if (url.scheme().startsWith(QLatin1String("http"))) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            m_reply = ServiceNetwork().get(request);
            connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
                reply->deleteLater();
                m_reply = nullptr;
                const bool ok = reply->error() == QNetworkReply::NoError;
                if (ok)
                    m_url = reply->url();
                Show(ok ? decodePage(reply->readAll()) : QString(), ok);
            });
        } else {
            Show(QString(), false);
        }
    }

    QUrl CurrentUrl() const override { return m_url; }
    void Reload() override
    {
        // A reload is skipped while a fetch is pending or before any valid address was set.
        if (!m_reply && m_url.isValid())
            Navigate(m_url);
    }
    QString PageSource() const override { return m_source; }
    bool IsLoading() const override { return m_reply != nullptr; }
    void SetPlainPage() override
    {
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setAcceptDrops(false);
    }

private:
    void Abort()
    {
        if (m_reply) {
            // Disconnecting before abort() keeps the finished handler from running for a page that
            // is no longer wanted.
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
            m_reply = nullptr;
        }
    }

    void Show(const QString &html, bool ok)
    {
        m_source = html;
        if (ok)
            m_text->setHtml(html);
        else
            m_text->setHtml(QStringLiteral("<p>%1</p>").arg(m_url.toString().toHtmlEscaped()));
        emit LoadFinished(ok);
        emit SourceReady();
    }

    QTextBrowser *m_text;
    QUrl m_url;
    QString m_source;
    QPointer<QNetworkReply> m_reply;
};

} // namespace

TBrowserView *CreateTextBrowser(QWidget *parent) { return new TextBrowserView(parent); }

} // namespace wc
