#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace wc {

// The service download channel: one asynchronous download at a time through
// the program's shared network access (so it carries the browsers' cookies),
// with fixed request properties: always the newest version (no cache read or
// write, no-cache pragma), the header line "Content-Type:text/plain", the
// user agent "brimwave Client 1.1", "http://" for addresses without a scheme,
// no transfer time-out; only the overall time limit below, when set.
//
// Events, always in this order and on the user-interface thread:
// OnBegin, OnHeaders, then — HeaderPauseMs later, without blocking the event
// loop — OnData for each block received, and OnComplete(ok) exactly once.
// A Download while one runs cancels the running one (which then completes
// with false), and so does the time limit when it runs out.
class TServiceDownload : public QObject {
    Q_OBJECT
public:
    static constexpr int HeaderPauseMs = 500;

    explicit TServiceDownload(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~TServiceDownload() override;

    std::function<void()> OnBegin;
    std::function<void()> OnHeaders;
    std::function<void(const QByteArray &block)> OnData;
    std::function<void(bool ok)> OnComplete;

    void Download(const QString &url);
    void Cancel();
    bool Busy() const { return m_reply != nullptr; }
    int HeaderPause = HeaderPauseMs;
    // Longest a download may take in all, 0 for no limit.
    int TimeLimitMs = 0;

    static QUrl RequestUrl(const QString &url);

private:
    void HeadersArrived();
    void DeliverPending();
    void Completed();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_pause;
    QTimer m_limit;
    bool m_headersSeen = false;
    bool m_paused = false;
    bool m_finished = false;
};

} // namespace wc
