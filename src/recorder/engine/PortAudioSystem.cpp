#include "recorder/engine/PortAudioSystem.h"

#include "recorder/engine/PortAudioLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace wc::engine {

namespace {
std::mutex g_paMutex;
bool g_paTried = false;
bool g_paOk = false;
} // namespace

bool EnsurePortAudio()
{
    std::lock_guard lock(g_paMutex);
    if (!g_paTried) {
        g_paTried = true;
        if (!PortAudioLibrary::Load())
            return false;
        // ALSA and JACK report every card and server they do not find on
        // stderr while PortAudio looks for devices; on a machine without
        // sound that is a screenful per start. They are silenced for the
        // look-up only.
        fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        g_paOk = pa::Pa_Initialize() == paNoError;
        if (saved >= 0 && null >= 0) {
            fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
        }
        if (null >= 0)
            ::close(null);
        if (saved >= 0)
            ::close(saved);
    }
    return g_paOk;
}

QList<PortAudioDevice> PortAudioDevices(PortAudioDirection direction)
{
    QList<PortAudioDevice> devices;
    if (!EnsurePortAudio())
        return devices;
    std::lock_guard lock(g_paMutex);
    const int count = pa::Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo *info = pa::Pa_GetDeviceInfo(i);
        if (!info)
            continue;
        const int channels = direction == PortAudioDirection::Output ? info->maxOutputChannels : info->maxInputChannels;
        if (channels <= 0)
            continue;
        QString name = QString::fromUtf8(info->name);
        if (const PaHostApiInfo *api = pa::Pa_GetHostApiInfo(info->hostApi))
            name = QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(api->name));
        devices.append({i, name, channels, info->defaultSampleRate});
    }
    return devices;
}

} // namespace wc::engine
