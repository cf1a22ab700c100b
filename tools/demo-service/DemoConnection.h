#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace wc::demo {

class DemoState;
class SongCache;

// One client connection of the demo service: reads a single request, answers
// it and closes (held back by the configured response delay), or hands the
// socket to a StationStream for station addresses.
//
// Lives on the server thread and deletes itself when done. `state` and
// `songs` must outlive it.
class DemoConnection : public QObject {
public:
    DemoConnection(QTcpSocket *socket, DemoState *state, std::shared_ptr<SongCache> songs, QObject *parent);
    ~DemoConnection() override;

    // The answer to a request that is no station stream. Any thread.
    static HttpResponse Answer(const HttpRequest &request, DemoState &state);

private:
    void OnReadyRead();
    void Handle(const QByteArray &head);
    void StartStation(const HttpRequest &request, int wishId);
    void Send(const HttpResponse &response, int delayMs);
    void Close();

    QTcpSocket *m_socket;
    DemoState *m_state;
    std::shared_ptr<SongCache> m_songs;
    QByteArray m_buffer;
    QTimer m_idle;
    bool m_handled = false;
};

} // namespace wc::demo
