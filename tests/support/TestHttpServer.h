#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

namespace wc::test {

// A web server on 127.0.0.1 with canned answers by path, for the HTTP client
// tests. It runs on its own thread, so it serves whatever the test thread is
// doing. Each answer closes its connection ("Connection: close"); a path
// without an answer gets 404.
class TestHttpServer {
public:
    enum class Mode {
        Complete,      // head and body, then close
        HeadThenStall, // head and the first half of the body, then silence (connection kept open)
        Silent         // reads the request and never answers
    };
    struct Answer {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Length, Content-Type, Connection
        Mode mode = Mode::Complete;
        QByteArray contentType = "text/html; charset=utf-8";
    };

    TestHttpServer()
        : m_thread(std::make_unique<Thread>(*this))
    {
        m_thread->start();
        m_thread->ready.acquire();
    }
    ~TestHttpServer()
    {
        m_thread->quit();
        m_thread->wait();
        // QThread's own hand-over is invisible to the race checker; this
        // one is not.
        while (!m_thread->runEnded.load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
    }
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    quint16 Port() const { return m_thread->port; }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path); }

    void Set(const QByteArray &path, const Answer &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(path, answer);
    }
    void SetPage(const QByteArray &path, const QByteArray &body)
    {
        Answer answer;
        answer.body = body;
        Set(path, answer);
    }

    // Complete request heads received for the path (query included).
    int RequestCount(const QByteArray &path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_counts.value(path);
    }
    // Request line and header lines of the last request, "\r\n" separated.
    QByteArray LastRequest() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastRequest;
    }

    // A port on which nothing listens (a connection is refused).
    static quint16 ClosedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    struct Thread : QThread {
        explicit Thread(TestHttpServer &owner)
            : owner(owner)
        {
        }
        void run() override
        {
            QTcpServer server;
            if (server.listen(QHostAddress::LocalHost, 0))
                port = server.serverPort();
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
                while (QTcpSocket *socket = server.nextPendingConnection())
                    owner.serve(socket);
            });
            ready.release();
            exec(); // the sockets are the server's children and go with it
            runEnded.store(true, std::memory_order_release);
        }
        TestHttpServer &owner;
        QSemaphore ready;
        std::atomic<quint16> port = 0; // QSemaphore's hand-over is invisible to the race checker
        std::atomic<bool> runEnded = false;
    };

    void serve(QTcpSocket *socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = received->left(end);
            received->clear();
            answer(socket, head);
        });
    }

    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
        Answer reply;
        {
            QMutexLocker lock(&m_mutex);
            ++m_counts[path];
            m_lastRequest = head;
            reply = m_answers.value(path, Answer {404, "Not Found", "not found", {}, Mode::Complete, "text/plain"});
        }
        if (reply.mode == Mode::Silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n";
        for (const auto &header : reply.headers)
            out += header.first + ": " + header.second + "\r\n";
        out += "\r\n";
        if (reply.mode == Mode::HeadThenStall) {
            socket->write(out + reply.body.left(reply.body.size() / 2));
            return;
        }
        socket->write(out + reply.body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<Thread> m_thread;
    mutable QMutex m_mutex;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, int> m_counts;
    QByteArray m_lastRequest;
};

} // namespace wc::test
