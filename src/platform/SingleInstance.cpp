/*
 * Makes one process per user and key the primary: a lock file in the temporary directory decides
 * who wins, and the winner listens on a local socket of the same name, emitting wakeRequested when
 * a later process sends its wake call.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

#include <unistd.h>

namespace wc {

namespace {
constexpr int kConnectTimeoutMs = 2000;
const QByteArray kWakeCall = "WAKE\n";
} // namespace

QString SingleInstance::userKey(const QString &key)
{
    // The numeric user id is appended and every character outside letters, digits, dot, underscore
    // and dash becomes an underscore, e.g. key "Wave Catchery" with uid 1000 gives
    // Wave_Catchery-1000.
    QString name = key + QLatin1Char('-') + QString::number(::getuid());
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return name;
}

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , m_name(userKey(key))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (m_primary)
        return true;
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    // A zero timeout means no waiting: a held lock fails at once, and the loser only tries to wake
    // the winner, whose answer is not returned.
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        wakeRunningInstance();
        return false;
    }
    m_primary = true;
    acceptWakeCalls();
    return true;
}

bool SingleInstance::wakeRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kWakeCall);
    socket.flush();
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::acceptWakeCalls()
{
    QLocalServer::removeServer(m_name); // left over by a crashed instance; we hold the lock
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_name);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The caller may already have written and gone: read what is
            // there now, and whatever arrives later.
            const auto readCall = [this, socket] {
                // Only whether the call without its newline appears is checked, in whatever bytes
                // have arrived at that moment.
                if (socket->bytesAvailable() > 0 && socket->readAll().contains(kWakeCall.trimmed()))
                    emit wakeRequested();
            };
            connect(socket, &QLocalSocket::readyRead, this, readCall);
            readCall();
        }
    });
}

} // namespace wc
