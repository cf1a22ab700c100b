/*
 * Keeps passwords in the desktop keyring through libsecret functions loaded at run time. Available
 * gates every other method and caches its answer; each call builds an Attributes table of
 * application name and key for the schema, and Store and Remove confirm their effect by reading
 * back through Lookup.
 */
#include "platform/SecretServiceStore.h"

#include "platform/SecretServiceLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

namespace wc {

namespace {

const SecretSchema *Schema()
{
    // Built once and returned by pointer; the null-named entry ends the attribute list.
    static const SecretSchema schema = {"fm.wavecatchery.Password", SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The attributes as libsecret wants them; the byte arrays live as long as
// the table.
struct Attributes {
    explicit Attributes(const QString &application, const SecretKey &key)
        : application(application.toUtf8())
        , kind(key.kind.toUtf8())
        , address(key.address.toUtf8())
        , user(key.user.toUtf8())
        , table(libsecret::g_hash_table_new(
              SecretServiceLibrary::Functions().strHash, SecretServiceLibrary::Functions().strEqual))
    {
        // Keys are string literals and values point into the byte-array members, so the table
        // holds no copies and must not outlive this object.
        libsecret::g_hash_table_insert(table, const_cast<char *>("application"), this->application.data());
        libsecret::g_hash_table_insert(table, const_cast<char *>("kind"), kind.data());
        libsecret::g_hash_table_insert(table, const_cast<char *>("address"), address.data());
        libsecret::g_hash_table_insert(table, const_cast<char *>("user"), user.data());
    }
    ~Attributes() { libsecret::g_hash_table_unref(table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    QByteArray application, kind, address, user;
    GHashTable *table;
};

// GLib would start a bus of its own (dbus-launch) without one; a program
// on a server must not.
bool SessionBusExists()
{
    // Either a bus address in the environment or a socket named bus in XDG_RUNTIME_DIR counts as a
    // bus; nothing is connected here.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists();
}

// Frees a set error and nulls the pointer so the same variable can be passed to the next call.
void Forget(GError *&error)
{
    if (error)
        libsecret::g_error_free(error);
    error = nullptr;
}

} // namespace

SecretServiceStore::SecretServiceStore(QString application)
    : m_application(std::move(application))
{
}

bool SecretServiceStore::Available()
{
    // The answer, true or false, is cached: a keyring that appears later is not noticed by this
    // object.
    if (m_available)
        return *m_available;
    m_available = false;
    if (qEnvironmentVariable("WC_KEYRING") == QLatin1String("off") || !SessionBusExists()
        || !SecretServiceLibrary::Load())
        return false;
    GError *error = nullptr;
    SecretService *service = libsecret::secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        Forget(error);
        return false;
    }
    // Connected; a lookup tells whether a keyring daemon really answers.
    Attributes probe(m_application, {QStringLiteral("probe"), QString(), QString()});
    // Any lookup without error proves a daemon answers; whether an item is found does not matter.
    SecretValue *found = libsecret::secret_service_lookup_sync(service, Schema(), probe.table, nullptr, &error);
    const bool answered = error == nullptr;
    Forget(error);
    if (found)
        libsecret::secret_value_unref(found);
    libsecret::g_object_unref(service);
    m_available = answered;
    return answered;
}

std::optional<QString> SecretServiceStore::Lookup(const SecretKey &key)
{
    if (!Available())
        return std::nullopt;
    Attributes attributes(m_application, key);
    GError *error = nullptr;
    // A null result without error means no item matched: it is returned as an empty string, while
    // nullopt marks an unavailable keyring or a failed call.
    gchar *found = libsecret::secret_password_lookupv_sync(Schema(), attributes.table, nullptr, &error);
    if (error) {
        Forget(error);
        return std::nullopt;
    }
    QString password;
    if (found) {
        password = QString::fromUtf8(found);
        libsecret::secret_password_free(found);
    }
    return password;
}

bool SecretServiceStore::Store(const SecretKey &key, const QString &label, const QString &password)
{
    if (!Available())
        return false;
    Attributes attributes(m_application, key);
    const QByteArray labelBytes = label.toUtf8();
    QByteArray secret = password.toUtf8();
    GError *error = nullptr;
    const gboolean stored = libsecret::secret_password_storev_sync(Schema(), attributes.table,
        SECRET_COLLECTION_DEFAULT, labelBytes.constData(), secret.constData(), nullptr, &error);
    // The UTF-8 copy of the password is overwritten with zeros once libsecret has been given it.
    secret.fill('\0');
    Forget(error);
    if (!stored)
        return false;
    // Confirmed only when it reads back.
    const std::optional<QString> back = Lookup(key);
    // A store that succeeded but reads back different text, or cannot be read back, returns false.
    return back && *back == password;
}

bool SecretServiceStore::Remove(const SecretKey &key)
{
    if (!Available())
        return false;
    Attributes attributes(m_application, key);
    GError *error = nullptr;
    // The returned flag, false when nothing matched, is not used: only an error fails, so removing
    // a key that was never stored succeeds.
    libsecret::secret_password_clearv_sync(Schema(), attributes.table, nullptr, &error);
    const bool failed = error != nullptr;
    Forget(error);
    if (failed)
        return false;
    const std::optional<QString> back = Lookup(key);
    // Removal is confirmed when Lookup finds no item, which it reports as an empty string.
    return back && back->isEmpty();
}

QString SecretServiceStore::Description() const { return QStringLiteral("the desktop keyring"); }

} // namespace wc
