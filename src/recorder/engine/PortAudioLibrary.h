#pragma once

#include <portaudio.h>

#include <utility>

namespace wc::engine {

// The PortAudio functions the engine calls, each found in the library when a
// sound card is first asked for rather than when the program starts. PortAudio
// brings ALSA, JACK and through them Berkeley DB and more along, a few
// megabytes in every process that links it; a recorder that plays to "No
// sound" (every catcher on a home server, every stream copy) needs none of it.
//
// Threads: Load and Loaded from any thread; loading happens once.
class PortAudioLibrary {
public:
#define WC_PORTAUDIO_FUNCTIONS(X)                                                                                      \
    X(Pa_Initialize)                                                                                                   \
    X(Pa_GetDeviceCount)                                                                                               \
    X(Pa_GetDeviceInfo)                                                                                                \
    X(Pa_GetHostApiInfo)                                                                                               \
    X(Pa_GetErrorText)                                                                                                 \
    X(Pa_OpenStream)                                                                                                   \
    X(Pa_GetStreamInfo)                                                                                                \
    X(Pa_StartStream)                                                                                                  \
    X(Pa_StopStream)                                                                                                   \
    X(Pa_CloseStream)                                                                                                  \
    X(Pa_WriteStream)                                                                                                  \
    X(Pa_ReadStream)

#define WC_PORTAUDIO_POINTER(name) decltype(&::name) name = nullptr;
    WC_PORTAUDIO_FUNCTIONS(WC_PORTAUDIO_POINTER)
#undef WC_PORTAUDIO_POINTER

    // Loads the library (the version the program was built against) and finds
    // every function. False, with LastError Init saying what is missing, when
    // that fails; there are then no sound card devices, and "No sound" is all
    // the engine offers. Blocks for the loading, a few milliseconds.
    static bool Load();
    // Whether loading has been done and worked, without trying it.
    static bool Loaded();
    // The table; only after Load returned true.
    static const PortAudioLibrary &Functions();
};

// Calls into the table under PortAudio's own names: pa::Pa_OpenStream(...).
namespace pa {
#define WC_PORTAUDIO_FORWARD(name)                                                                                     \
    template<typename... Args> inline auto name(Args &&...args)                                                        \
    {                                                                                                                  \
        return PortAudioLibrary::Functions().name(std::forward<Args>(args)...);                                        \
    }
WC_PORTAUDIO_FUNCTIONS(WC_PORTAUDIO_FORWARD)
#undef WC_PORTAUDIO_FORWARD
} // namespace pa

} // namespace wc::engine
