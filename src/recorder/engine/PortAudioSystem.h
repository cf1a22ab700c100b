#pragma once

#include <QList>
#include <QString>

namespace wc::engine {

enum class PortAudioDirection { Output, Input };

struct PortAudioDevice {
    int paIndex = -1; // PortAudio's own device index
    QString name;
    int maxChannels = 0;
    double defaultRate = 0;
};

// PortAudio is loaded and initialised once per process, on first use, and
// stays so until the process ends (terminating it while a stream may still be
// open elsewhere is not worth the saving). Nothing but this loads it. False
// when PortAudio is not installed or could not start; then there are simply
// no PortAudio devices. Thread-safe.
bool EnsurePortAudio();

// The devices PortAudio offers for one direction, in PortAudio's order.
// Thread-safe.
QList<PortAudioDevice> PortAudioDevices(PortAudioDirection direction);

} // namespace wc::engine
