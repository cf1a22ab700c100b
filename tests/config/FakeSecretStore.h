/*
 * Holds secrets in a caller-owned Items map keyed by kind, address and user joined with '|', so a
 * test can preload, inspect and toggle refusal across stores it creates. Store and Remove fail
 * without touching the map while refuse is set.
 */
#pragma once

#include "platform/ISecretStore.h"

#include <QMap>

namespace wc::test {

// A keyring in memory; it can be made to refuse every store.
class FakeSecretStore final : public ISecretStore {
public:
    struct Items {
        QMap<QString, QString> passwords; // "kind|address|user" -> password
        bool refuse = false;
    };
    // Keeps a reference, not a copy, so Items must outlive the store, and every store built on the
    // same Items sees the same passwords.
    explicit FakeSecretStore(Items &items)
        : m_items(items)
    {
    }
    static QString Name(const SecretKey &key) { return key.kind + '|' + key.address + '|' + key.user; }

    bool Available() override { return true; }
    // An unknown key yields an engaged optional holding an empty string, never nullopt.
    std::optional<QString> Lookup(const SecretKey &key) override { return m_items.passwords.value(Name(key)); }
    bool Store(const SecretKey &key, const QString &, const QString &password) override
    {
        if (m_items.refuse)
            return false;
        m_items.passwords.insert(Name(key), password);
        return true;
    }
    bool Remove(const SecretKey &key) override
    {
        if (m_items.refuse)
            return false;
        m_items.passwords.remove(Name(key));
        return true;
    }
    QString Description() const override { return QStringLiteral("the test keyring"); }

private:
    Items &m_items;
};

} // namespace wc::test
