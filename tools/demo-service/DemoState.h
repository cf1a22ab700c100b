#pragma once

#include "DemoServiceConfig.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

namespace wc::demo {

struct DemoWish {
    int id = 0; // > 0, never reused
    DemoSong song;
    bool delivered = false;
};

// The service's data: settings, the member's wish list, sessions and what
// was asked. Shared by the owner of the service and its server thread.
//
// Threads: every method from any thread.
class DemoState {
public:
    explicit DemoState(const DemoServiceConfig &config);

    DemoServiceConfig Config() const;
    template<typename Change> void ChangeConfig(Change change)
    {
        std::lock_guard lock(m_mutex);
        change(m_config);
    }

    void SetPort(quint16 port);
    quint16 Port() const;
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

    // Sign-in: the name as the client sends it (the member name without
    // Ä Ö Ü ä ö ü, any letter case) and the password digest. A new session
    // id (hex) on success, empty otherwise.
    QByteArray SignIn(const QString &name, const QString &digest);
    bool HasSession(const QByteArray &session) const;

    QList<DemoWish> Wishes() const;
    QList<DemoWish> OpenWishes() const;
    std::optional<DemoWish> Wish(int id) const;
    int AddWish(const DemoSong &song); // the new id; 0 when artist or title is blank
    bool RemoveWish(int id);
    void MarkDelivered(int id);

    void RecordRequest(const QString &path, const QByteArray &head);
    int RequestCount(const QString &pathPrefix) const;
    QByteArray LastRequestHead() const;

private:
    mutable std::mutex m_mutex;
    DemoServiceConfig m_config;
    quint16 m_port = 0;
    QList<DemoWish> m_wishes;
    int m_nextWishId = 1;
    QSet<QByteArray> m_sessions;
    QHash<QString, int> m_requestsByPath;
    QByteArray m_lastHead;
};

// The member name as the client sends it: without Ä Ö Ü ä ö ü.
QString StripUmlauts(const QString &name);
// The sign-in digest: MD5 of the password's Windows-1252 bytes, 32 lowercase hex digits.
QString PasswordDigest(const QString &password);

} // namespace wc::demo
