#include "recorder/engine/PortAudioLibrary.h"

#include "platform/RuntimeLibrary.h"
#include "recorder/engine/EngineError.h"

#include <QString>

#include <atomic>
#include <mutex>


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
    RuntimeLibrary library(QStringLiteral("PortAudio"));
    if (library.Open({WC_PORTAUDIO_SONAME})) {
#define WC_PORTAUDIO_FIND(name) g_functions.name = reinterpret_cast<decltype(g_functions.name)>(library.Find(#name));
        WC_PORTAUDIO_FUNCTIONS(WC_PORTAUDIO_FIND)
#undef WC_PORTAUDIO_FIND
    }
    g_failure = library.Failure();
    return library.Complete();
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
