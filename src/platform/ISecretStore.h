#pragma once

#include <QString>

#include <optional>

namespace wc {

// Which password an item holds: the member's or the proxy's, for one service
// or proxy address and one user.
struct SecretKey {
    QString kind;    // "member" or "proxy"
    QString address; // the service or proxy address
    QString user;
};

// A place for passwords outside the settings file. All calls block until the
// store has answered (a keyring may take a moment, or ask the user to unlock
// it); user-interface thread or a command-line program's main thread.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    // True when the store answers at all; asked once, before anything else.
    virtual bool Available() = 0;
    // The stored password; empty when there is none, nullopt when the store
    // could not be asked.
    virtual std::optional<QString> Lookup(const SecretKey &key) = 0;
    // True once the store has confirmed that it holds the password.
    virtual bool Store(const SecretKey &key, const QString &label, const QString &password) = 0;
    // True when no item for the key is left.
    virtual bool Remove(const SecretKey &key) = 0;
    // Where the passwords are kept, for the user to read.
    virtual QString Description() const = 0;
};

} // namespace wc
