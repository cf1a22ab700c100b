#pragma once

// GLib names a struct member after Qt's keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <utility>

namespace wc {

// The libsecret (and GLib) functions the keyring store calls, each found in
// the library when the keyring is first asked for rather than when the
// program starts. libsecret brings GIO, libgcrypt, libmount and more along,
// over a megabyte of memory in every process that links it; a catcher on a
// server without a session bus, or a recorder that needs no password, never
// asks.
//
// Threads: Load and Loaded from any thread; loading happens once.
class SecretServiceLibrary {
public:
#define WC_SECRET_FUNCTIONS(X)                                                                                         \
    X(secret_service_get_sync)                                                                                         \
    X(secret_service_lookup_sync)                                                                                      \
    X(secret_value_unref)                                                                                              \
    X(secret_password_lookupv_sync)                                                                                    \
    X(secret_password_storev_sync)                                                                                     \
    X(secret_password_clearv_sync)                                                                                     \
    X(secret_password_free)                                                                                            \
    X(g_object_unref)                                                                                                  \
    X(g_error_free)                                                                                                    \
    X(g_hash_table_new)                                                                                                \
    X(g_hash_table_insert)                                                                                             \
    X(g_hash_table_unref)

#define WC_SECRET_POINTER(name) decltype(&::name) name = nullptr;
    WC_SECRET_FUNCTIONS(WC_SECRET_POINTER)
#undef WC_SECRET_POINTER
    // The hash table's key functions, handed over rather than called (GLib
    // also has a macro named g_str_equal).
    GHashFunc strHash = nullptr;
    GEqualFunc strEqual = nullptr;

    // Loads the library (the version the program was built against) and
    // finds every function. False when that fails; there is then no keyring
    // to use. Blocks for the loading, a few milliseconds.
    static bool Load();
    // The table; only after Load returned true.
    static const SecretServiceLibrary &Functions();
};

// Calls into the table under the libraries' own names:
// libsecret::secret_password_lookupv_sync(...).
namespace libsecret {
#define WC_SECRET_FORWARD(name)                                                                                        \
    template<typename... Args> inline auto name(Args &&...args)                                                        \
    {                                                                                                                  \
        return SecretServiceLibrary::Functions().name(std::forward<Args>(args)...);                                    \
    }
WC_SECRET_FUNCTIONS(WC_SECRET_FORWARD)
#undef WC_SECRET_FORWARD
} // namespace libsecret

} // namespace wc
