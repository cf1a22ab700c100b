#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace wc {

// One running instance per user and application name. The first process takes
// a lock file and listens on a local socket; a later one finds the lock taken,
// asks the first to wake up over the socket and is expected to end.
//
// Lives on the user-interface thread; wakeRequested arrives there.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key names the instance, e.g. the application name; the user's name is
    // added so that two users of one machine do not block each other.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. Otherwise the running
    // instance has been asked to wake (as far as it could be reached).
    bool claim();
    bool isPrimary() const { return m_primary; }

    static QString userKey(const QString &key);

signals:
    void wakeRequested();

private:
    bool wakeRunningInstance() const;
    void acceptWakeCalls();

    QString m_name;
    bool m_primary = false;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace wc
