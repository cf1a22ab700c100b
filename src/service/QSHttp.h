#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace wc {

// The blocking HTTP client the service parts use to fetch pages and files
// themselves: one GET at a time, redirects followed (never from https to
// http), an address without a scheme taken as http. Every fetch blocks the
// caller in a local event loop, so the user interface stays alive and other
// handlers may run meanwhile; they may call Abort() but must not start
// another fetch on the same object (such a call returns false at once) nor
// delete it. Failures (no connection, HTTP status 400 and above, read
// timeout, abort) never escape: the fetch returns false and State() is 0
// again.
//
// Lives on the thread of its network manager (the user-interface thread).
class TQSHttp : public QObject {
    Q_OBJECT
public:
    // Whether a progress event is about the request going out or the answer
    // coming in.
    enum TWorkMode { wmRead, wmWrite };

    // State() values.
    enum { hsIdle = 0, hsRequestStarted = 1, hsConnected = 2, hsReceiving = 3, hsSending = 4 };

    // Uses the given network manager (not owned; shares its cookie jar and
    // connections with the rest of the program), or an own one when null.
    // Once a given manager is gone, every fetch fails.
    explicit TQSHttp(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~TQSHttp() override;

    // Sets the user agent to the one the service expects. The constructor
    // calls this version; a subclass that overrides it calls its own.
    virtual void SetDefaults();

    // Fetches the address as text into HttpList (cleared first). True when
    // the answer text is not empty, so an empty body gives false.
    bool GetUrl(const QString &url);
    // Clears list; on success it receives the lines of HttpList.
    bool GetUrlAsList(const QString &url, QStringList &list);
    // Writes the answer bytes (undecoded) into stream (opened read-write when
    // closed) at its position, then seeks it to its start. True when the
    // fetch succeeded with at least one byte. Leaves HttpList alone.
    bool GetUrlAsStream(const QString &url, QIODevice &stream);
    // Saves the answer bytes as the file (replaced as a whole, or left alone
    // on any failure). False also when saving fails.
    bool GetUrlAsFile(const QString &url, const QString &fileName);

    // The header lines ("Name: value") of the last answer; the final one
    // when there were redirects. Empty when there was no answer.
    void GetResponseHeaderAsList(QStringList &list) const;
    // Status code and reason phrase of the last answer; 0 and the error text
    // when no answer arrived.
    int ResponseCode() const { return m_responseCode; }
    QString ResponseText() const { return m_responseText; }

    QString UserAgent() const { return m_userAgent; }
    void SetUserAgent(const QString &agent) { m_userAgent = agent; }

    // An HTTP proxy for every later fetch; an empty server means no proxy.
    // The port arrives as text (not a number → 0). Applies to the network
    // manager, so a shared manager uses it as well.
    void SetProxy(const QString &server, const QString &port, const QString &user, const QString &password);

    // A transfer during which no bytes move for this long (connecting
    // included) is aborted and fails. 0: no limit. Checked every 100 ms.
    void SetReadTimeout(int ms) { m_readTimeoutMs = ms < 0 ? 0 : ms; }
    int ReadTimeout() const { return m_readTimeoutMs; }

    // Ends the running fetch (from a handler called during it), which then
    // returns false. Does nothing when no fetch runs.
    void Abort();

    // 0 idle, 1 request started, 2 connected or between transfers,
    // 3 receiving, 4 sending.
    int State() const { return m_state; }

    QNetworkAccessManager *Network() const { return m_network; }

    // Lines of the last text answer (GetUrl); callers may also fill it
    // themselves, e.g. to have the parser work on a text of their own.
    QStringList HttpList;

    // Progress events, called on this object's thread during a fetch, each
    // after State() has taken its new value. Connected: the request went out
    // or the answer began (State 2). Disconnected: the fetch is over (State
    // 0), only after Connected. Status: the answer's status code and reason
    // phrase. WorkBegin: a transfer starts with the expected byte count (0
    // when unknown); State 4 when sending, 3 when receiving. Work: the bytes
    // so far. WorkEnd: the transfer is complete (State 2).
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    std::function<void(int code, const QString &text)> OnStatus;
    std::function<void(TWorkMode mode, qint64 count)> OnWork;
    std::function<void(TWorkMode mode, qint64 expected)> OnWorkBegin;
    std::function<void(TWorkMode mode)> OnWorkEnd;

private:
    struct Transfer;

    bool fetch(const QString &address, QByteArray &body);
    void setState(int state) { m_state = state; }
    void noteConnected(Transfer &transfer);
    void noteAnswerHead(Transfer &transfer);
    void beginReceiving(Transfer &transfer);
    void noteDownload(Transfer &transfer, qint64 received);
    void noteUpload(Transfer &transfer, qint64 sent, qint64 total);
    void noteFinished(Transfer &transfer);

    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply; // the running fetch, if any
    QString m_userAgent;
    int m_readTimeoutMs = 0;
    int m_state = hsIdle;
    int m_responseCode = 0;
    QString m_responseText;
    QList<QPair<QByteArray, QByteArray>> m_responseHeaders;
};

} // namespace wc
