#pragma once

#include "platform/ISecretStore.h"

#include <QString>

#include <memory>

namespace wc {

class IniFile;

// Where one password lives in the settings file, and under which key in the
// keyring.
struct PasswordSlot {
    QString section;
    QString key;
    QString scrambleKey; // empty: the file holds the password as it stands
    SecretKey secret;
    QString label; // the keyring item's name, for the user
};

// Keeps the member's and the proxy's passwords in the desktop keyring when
// one answers, and otherwise in the settings file in the stored form other
// installations read. While the settings file holds a password it is
// readable by its owner only. User-interface thread; the keyring calls block.
class PasswordKeeper {
public:
    explicit PasswordKeeper(std::unique_ptr<ISecretStore> store);

    bool UsesKeyring();
    // Where the passwords are kept, in words for the user.
    QString Where();

    // The password of `slot` after the settings file is loaded. One found in
    // the file moves into the keyring; the file keeps it until the keyring
    // has confirmed the store.
    QString Load(IniFile &ini, const PasswordSlot &slot);
    // Keeps `password` (empty: none) for `slot`; false when it could be kept
    // nowhere.
    bool Save(IniFile &ini, const PasswordSlot &slot, const QString &password);
    // The keyring item follows a new user name or address.
    void Move(IniFile &ini, const PasswordSlot &from, const PasswordSlot &to, const QString &password);

    // Makes the file owner-only while one of `passwords` is in it, and
    // tightens a loaded file others can read (told once; a file the program
    // may not change is left with a warning).
    void Protect(IniFile &ini, std::initializer_list<const PasswordSlot *> passwords);

private:
    std::unique_ptr<ISecretStore> m_store;
};

} // namespace wc
