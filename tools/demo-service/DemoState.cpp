/*
 * Holds the demo service's changeable data behind one mutex: a copy of the configuration, the
 * port, the wish list, session ids, and request counts per path with the last request head. Every
 * method locks m_mutex for its whole body and returns copies, so callers never keep references
 * into the shared state. SignIn changes the configured member name and password the same way the
 * client does, then compares. On a match it stores a random session id, which HasSession checks
 * later.
 */
#include "DemoState.h"

#include "platform/Windows1252.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace wc::demo {

// Example: "Jörg Müller" becomes "Jrg Mller"; every other character, ß included, is kept.
QString StripUmlauts(const QString &name)
{
    QString out = name;
    out.removeIf([](QChar c) { return QStringView(u"ÄÖÜäöü").contains(c); });
    return out;
}

QString PasswordDigest(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Windows1252::encode(password), QCryptographicHash::Md5).toHex());
}

DemoState::DemoState(const DemoServiceConfig &config)
    : m_config(config)
{
    // AddWish takes the mutex itself. Wishes get ids 1, 2, 3… in config order, and a blank one is
    // skipped without using up an id.
    for (const DemoSong &song : config.wishes)
        AddWish(song);
}

DemoServiceConfig DemoState::Config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void DemoState::SetPort(quint16 port)
{
    std::lock_guard lock(m_mutex);
    m_port = port;
}

quint16 DemoState::Port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

// Port() takes the lock, so this must not be called while m_mutex is held.
QString DemoState::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

QByteArray DemoState::SignIn(const QString &name, const QString &digest)
{
    std::lock_guard lock(m_mutex);
    // The digest is compared exactly: the client sends lowercase hex.
    if (name.isEmpty() || name.compare(StripUmlauts(m_config.memberName), Qt::CaseInsensitive) != 0
        || digest != PasswordDigest(m_config.password))
        return {};
    // 16 bytes from the system generator, hex-encoded to a 32-character id.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray session = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    m_sessions.insert(session);
    return session;
}

bool DemoState::HasSession(const QByteArray &session) const
{
    std::lock_guard lock(m_mutex);
    return !session.isEmpty() && m_sessions.contains(session);
}

QList<DemoWish> DemoState::Wishes() const
{
    std::lock_guard lock(m_mutex);
    return m_wishes;
}

QList<DemoWish> DemoState::OpenWishes() const
{
    std::lock_guard lock(m_mutex);
    QList<DemoWish> open;
    for (const DemoWish &wish : m_wishes) {
        if (!wish.delivered)
            open.append(wish);
    }
    return open;
}

std::optional<DemoWish> DemoState::Wish(int id) const
{
    std::lock_guard lock(m_mutex);
    for (const DemoWish &wish : m_wishes) {
        if (wish.id == id)
            return wish;
    }
    return std::nullopt;
}

int DemoState::AddWish(const DemoSong &song)
{
    // simplified() trims and collapses inner whitespace, so "  The   Band " is stored as "The
    // Band" and an all-blank title gives 0. The lock is taken only after this check, since
    // cleaning touches no shared state.
    const DemoSong clean {song.artist.simplified(), song.title.simplified()};
    if (clean.artist.isEmpty() || clean.title.isEmpty())
        return 0;
    std::lock_guard lock(m_mutex);
    m_wishes.append({m_nextWishId, clean, false});
    // Ids only grow, so a removed wish's id is never handed out again.
    return m_nextWishId++;
}

bool DemoState::RemoveWish(int id)
{
    std::lock_guard lock(m_mutex);
    return m_wishes.removeIf([id](const DemoWish &wish) { return wish.id == id; }) > 0;
}

void DemoState::MarkDelivered(int id)
{
    std::lock_guard lock(m_mutex);
    for (DemoWish &wish : m_wishes) {
        if (wish.id == id)
            wish.delivered = true;
    }
}

void DemoState::RecordRequest(const QString &path, const QByteArray &head)
{
    std::lock_guard lock(m_mutex);
    ++m_requestsByPath[path];
    m_lastHead = head;
}

// Sums the count of every recorded path that begins with the prefix: "/update/" covers both
// "/update/latest.txt" and "/update/lame.zip", and an empty prefix counts every request.
int DemoState::RequestCount(const QString &pathPrefix) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (auto it = m_requestsByPath.cbegin(); it != m_requestsByPath.cend(); ++it) {
        if (it.key().startsWith(pathPrefix))
            count += it.value();
    }
    return count;
}

QByteArray DemoState::LastRequestHead() const
{
    std::lock_guard lock(m_mutex);
    return m_lastHead;
}

} // namespace wc::demo
