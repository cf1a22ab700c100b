#include "platform/SecretServiceLibrary.h"

#include "platform/RuntimeLibrary.h"

#include <atomic>
#include <mutex>

// The build names the library by the soname of the one it found.
#ifndef WC_LIBSECRET_SONAME
#define WC_LIBSECRET_SONAME "libsecret-1.so.0"
#endif

namespace wc {

namespace {

SecretServiceLibrary g_functions;
std::atomic<bool> g_loaded {false};

bool LoadAll()
{
    // Loaded for good: GLib's type system registers libsecret's types and
    // keeps them until the process ends. GLib and GObject are found through
    // libsecret, which needs them.
    RuntimeLibrary library(QStringLiteral("libsecret"));
    if (library.Open({WC_LIBSECRET_SONAME})) {
#define WC_SECRET_FIND(name) g_functions.name = reinterpret_cast<decltype(g_functions.name)>(library.Find(#name));
        WC_SECRET_FUNCTIONS(WC_SECRET_FIND)
#undef WC_SECRET_FIND
        g_functions.strHash = reinterpret_cast<GHashFunc>(library.Find("g_str_hash"));
        g_functions.strEqual = reinterpret_cast<GEqualFunc>(library.Find("g_str_equal"));
    }
    return library.Complete();
}

} // namespace

bool SecretServiceLibrary::Load()
{
    static std::once_flag once;
    std::call_once(once, [] { g_loaded = LoadAll(); });
    return g_loaded.load();
}

const SecretServiceLibrary &SecretServiceLibrary::Functions() { return g_functions; }

} // namespace wc
