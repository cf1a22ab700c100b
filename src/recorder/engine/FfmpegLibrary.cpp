#include "recorder/engine/FfmpegLibrary.h"

#include "recorder/engine/EngineError.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
}

#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace wc::engine {

namespace {

FfmpegLibrary g_functions;
std::atomic<bool> g_loaded {false};
QString g_failure;

// The major versions of the headers we were built with name the libraries
// whose interface we compiled against.
constexpr const char *kLibraries[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

bool LoadAll()
{
    void *handles[std::size(kLibraries)] = {};
    for (std::size_t i = 0; i < std::size(kLibraries); ++i) {
        // Loaded for good: FFmpeg keeps global state (codec tables, network
        // set-up) that must outlive every decoder.
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            g_failure = QStringLiteral("cannot load %1: %2")
                            .arg(QLatin1String(kLibraries[i]), QString::fromLocal8Bit(dlerror()));
            return false;
        }
    }
    const auto find = [&handles](const char *name) -> void * {
        for (void *handle : handles) {
            if (void *symbol = dlsym(handle, name))
                return symbol;
        }
        g_failure = QStringLiteral("FFmpeg lacks %1").arg(QLatin1String(name));
        return nullptr;
    };
    bool complete = true;
#define WC_FFMPEG_FIND(name)                                                                                           \
    g_functions.name = reinterpret_cast<decltype(g_functions.name)>(find(#name));                                      \
    complete = complete && g_functions.name;
    WC_FFMPEG_FUNCTIONS(WC_FFMPEG_FIND)
#undef WC_FFMPEG_FIND
    return complete;
}

} // namespace

bool FfmpegLibrary::Load()
{
    static std::once_flag once;
    std::call_once(once, [] { g_loaded = LoadAll(); });
    if (!g_loaded.load())
        SetLastError(EngineError::Codec, g_failure);
    return g_loaded.load();
}

bool FfmpegLibrary::Loaded() { return g_loaded.load(); }

const FfmpegLibrary &FfmpegLibrary::Functions() { return g_functions; }

} // namespace wc::engine
