#include "platform/SecretServiceLibrary.h"

#include <atomic>
#include <mutex>

#include <dlfcn.h>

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
    // keeps them until the process ends.
    void *handle = dlopen(WC_LIBSECRET_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    // GLib and GObject are found through libsecret, which needs them.
    bool complete = true;
#define WC_SECRET_FIND(name)                                                                                           \
    g_functions.name = reinterpret_cast<decltype(g_functions.name)>(dlsym(handle, #name));                             \
    complete = complete && g_functions.name;
    WC_SECRET_FUNCTIONS(WC_SECRET_FIND)
#undef WC_SECRET_FIND
    g_functions.strHash = reinterpret_cast<GHashFunc>(dlsym(handle, "g_str_hash"));
    g_functions.strEqual = reinterpret_cast<GEqualFunc>(dlsym(handle, "g_str_equal"));
    return complete && g_functions.strHash && g_functions.strEqual;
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
