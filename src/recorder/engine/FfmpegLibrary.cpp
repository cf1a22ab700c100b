#include "recorder/engine/FfmpegLibrary.h"

#include "platform/RuntimeLibrary.h"
#include "recorder/engine/EngineError.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
}

#include <atomic>
#include <mutex>


namespace wc::engine {

namespace {

FfmpegLibrary g_functions;
std::atomic<bool> g_loaded {false};
QString g_failure;

// The major versions of the headers we were built with name the libraries
// whose interface we compiled against.
constexpr const char *kLibraries[4] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

bool LoadAll()
{
    // Loaded for good: FFmpeg keeps global state (codec tables, network
    // set-up) that must outlive every decoder.
    RuntimeLibrary library(QStringLiteral("FFmpeg"));
    if (library.Open({kLibraries[0], kLibraries[1], kLibraries[2], kLibraries[3]})) {
#define WC_FFMPEG_FIND(name) g_functions.name = reinterpret_cast<decltype(g_functions.name)>(library.Find(#name));
        WC_FFMPEG_FUNCTIONS(WC_FFMPEG_FIND)
#undef WC_FFMPEG_FIND
    }
    g_failure = library.Failure();
    return library.Complete();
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
