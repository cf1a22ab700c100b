#include "recorder/engine/PortAudioLibrary.h"

#include "recorder/engine/EngineError.h"

#include <QString>

#include <atomic>
#include <mutex>

#include <dlfcn.h>

// The build names the library by the soname of the one it found, so that a
// later, incompatible PortAudio is not taken for it.
#ifndef WC_PORTAUDIO_SONAME
#define WC_PORTAUDIO_SONAME "libportaudio.so.2"
#endif

namespace wc::engine {

namespace {

PortAudioLibrary g_functions;
std::atomic<bool> g_loaded {false};
QString g_failure;

bool LoadAll()
{
    // Loaded for good: PortAudio stays initialised until the process ends
    // (see EnsurePortAudio), and its host APIs keep threads of their own.
    void *handle = dlopen(WC_PORTAUDIO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_failure = QStringLiteral("cannot load %1: %2")
                        .arg(QLatin1String(WC_PORTAUDIO_SONAME), QString::fromLocal8Bit(dlerror()));
        return false;
    }
    bool complete = true;
#define WC_PORTAUDIO_FIND(name)                                                                                        \
    g_functions.name = reinterpret_cast<decltype(g_functions.name)>(dlsym(handle, #name));                             \
    if (!g_functions.name && complete) {                                                                               \
        g_failure = QStringLiteral("PortAudio lacks " #name);                                                          \
        complete = false;                                                                                              \
    }
    WC_PORTAUDIO_FUNCTIONS(WC_PORTAUDIO_FIND)
#undef WC_PORTAUDIO_FIND
    return complete;
}

} // namespace

bool PortAudioLibrary::Load()
{
    static std::once_flag once;
    std::call_once(once, [] { g_loaded = LoadAll(); });
    if (!g_loaded.load())
        SetLastError(EngineError::Init, g_failure);
    return g_loaded.load();
}

bool PortAudioLibrary::Loaded() { return g_loaded.load(); }

const PortAudioLibrary &PortAudioLibrary::Functions() { return g_functions; }

} // namespace wc::engine
