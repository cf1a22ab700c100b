#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace wc {

// Turns a station address that names a playlist or a container (.asx, .pls,
// .m3u, .ram, .smil, mms://) into an address the audio engine plays: it
// fetches the document, takes its first stream entry and follows nested
// playlists a few levels deep. An address that already answers with audio
// (or cannot be a document) is played as it stands.
//
// User-interface thread; Resolve returns at once and calls back later on the
// same thread (never from inside Resolve).
class TStationResolver : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxDepth = 4;
    static constexpr qint64 MaxDocumentBytes = 256 * 1024;
    static constexpr int TimeoutMs = 15000;

    // The address to play. A document that cannot be fetched or read is not
    // an error here: its own address goes to the engine, which says why it
    // cannot play it.
    using Done = std::function<void(const QString &address)>;

    explicit TStationResolver(QObject *parent = nullptr);
    ~TStationResolver() override;

    // Starts resolving; a call replaces (and cancels) an earlier one, whose
    // callback then never runs.
    void Resolve(const QString &url, Done done);
    void Cancel();

    // The stream entries of a playlist document, in document order, made
    // absolute against base. Empty when the bytes are no playlist.
    static QStringList ParsePlaylist(const QByteArray &document, const QUrl &base);
    // mms:// becomes mmsh:// (what the engine speaks); others stay.
    static QString EngineAddress(const QString &address);

private:
    void Fetch(const QUrl &url, int depth);
    void Finish(const QString &address);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    Done m_done;
    quint64 m_generation = 0;
};

} // namespace wc
