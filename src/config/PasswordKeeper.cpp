/*
 * Decides where each password lives. It goes in the secret store's keyring when the store reports
 * itself available; otherwise it goes in the settings file, scrambled when the slot has a key.
 * Load moves a password found in the file into the keyring. Save and Move keep the file and the
 * keyring consistent. Protect narrows the file's permissions while the file holds a password.
 */
#include "config/PasswordKeeper.h"

#include "config/PathHelpers.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <sys/stat.h>

namespace wc {

namespace {

QString Stored(const PasswordSlot &slot, const QString &password)
{
    // An empty password stays empty, so an empty field always means no password, whether the slot
    // scrambles or not.
    if (password.isEmpty() || slot.scrambleKey.isEmpty())
        return password;
    return Scramble(password, slot.scrambleKey);
}

QString Plain(const PasswordSlot &slot, const QString &stored)
{
    return slot.scrambleKey.isEmpty() ? stored : Unscramble(stored, slot.scrambleKey);
}

} // namespace

PasswordKeeper::PasswordKeeper(std::unique_ptr<ISecretStore> store)
    : m_store(std::move(store))
{
}

bool PasswordKeeper::UsesKeyring() { return m_store && m_store->Available(); }

QString PasswordKeeper::Where()
{
    if (UsesKeyring())
        return m_store->Description();
    return QStringLiteral("the settings file, readable only by you");
}

QString PasswordKeeper::Load(IniFile &ini, const PasswordSlot &slot)
{
    const QString filed = Plain(slot, ini.readString(slot.section, slot.key, QString()));
    if (!UsesKeyring())
        return filed;
    // The file is blanked only after the keyring confirms the store. If the store fails, the
    // password stays in the file and is still returned.
    if (!filed.isEmpty()) {
        if (m_store->Store(slot.secret, slot.label, filed))
            ini.writeString(slot.section, slot.key, QString());
        return filed;
    }
    return m_store->Lookup(slot.secret).value_or(QString());
}

bool PasswordKeeper::Save(IniFile &ini, const PasswordSlot &slot, const QString &password)
{
    if (UsesKeyring()) {
        // An empty password removes the keyring item. When the keyring call fails, the code falls
        // through and keeps the password in the file.
        const bool kept
            = password.isEmpty() ? m_store->Remove(slot.secret) : m_store->Store(slot.secret, slot.label, password);
        if (kept)
            return ini.writeString(slot.section, slot.key, QString());
    }
    if (!password.isEmpty())
        ini.setOwnerOnly(true); // before the password reaches the file
    return ini.writeString(slot.section, slot.key, Stored(slot, password));
}

void PasswordKeeper::Move(IniFile &ini, const PasswordSlot &from, const PasswordSlot &to, const QString &password)
{
    // File-kept passwords are found by section and key rather than by secret, so without a keyring
    // there is nothing to move.
    if (!UsesKeyring() || password.isEmpty())
        return;
    // When the new item is stored, the old one is dropped. Otherwise Save tries the keyring for
    // the new slot once more and then falls back to the file.
    if (m_store->Store(to.secret, to.label, password))
        m_store->Remove(from.secret);
    else
        Save(ini, to, password);
}

void PasswordKeeper::Protect(IniFile &ini, std::initializer_list<const PasswordSlot *> passwords)
{
    bool holdsSecret = false;
    // The raw stored field is checked, and reading stops at the first non-empty slot.
    for (const PasswordSlot *slot : passwords)
        holdsSecret = holdsSecret || !ini.readString(slot->section, slot->key, QString()).isEmpty();
    if (!holdsSecret)
        return;
    ini.setOwnerOnly(true);
    struct stat info { };
    const QByteArray path = QFile::encodeName(ini.path());
    // Only the group and other bits decide. A file of mode 0644 has 0044 set and becomes 0600; a
    // stat failure or an already private file returns quietly.
    if (::stat(path.constData(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0)
        qInfo().noquote() << "Settings file" << ini.path()
                          << "holds a password and was readable by others; it is now readable only by you.";
    else
        qWarning().noquote() << "Settings file" << ini.path()
                             << "holds a password and is readable by others, but its mode cannot be changed:"
                             << qt_error_string(errno);
}

} // namespace wc
