#pragma once

#include "platform/ISecretStore.h"

namespace wc {

// The desktop keyring, through the Secret Service on the session bus
// (libsecret): one item per password, labelled with the program's name and
// found by its kind, address and user. Without a session bus, or when no
// keyring answers on it, the store is not available and nothing waits.
// libsecret is loaded only when a session bus is there to ask.
class SecretServiceStore final : public ISecretStore {
public:
    explicit SecretServiceStore(QString application);

    bool Available() override;
    std::optional<QString> Lookup(const SecretKey &key) override;
    bool Store(const SecretKey &key, const QString &label, const QString &password) override;
    bool Remove(const SecretKey &key) override;
    QString Description() const override;

private:
    QString m_application;
    std::optional<bool> m_available;
};

} // namespace wc
