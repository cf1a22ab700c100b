#pragma once

#include "platform/ISecretStore.h"

namespace wc {

// No keyring: the passwords stay in the settings file.
class NullSecretStore final : public ISecretStore {
public:
    bool Available() override { return false; }
    std::optional<QString> Lookup(const SecretKey &) override { return std::nullopt; }
    bool Store(const SecretKey &, const QString &, const QString &) override { return false; }
    bool Remove(const SecretKey &) override { return false; }
    QString Description() const override { return QString(); }
};

} // namespace wc
