/*
 * Numbers the output devices so that 0 is the paced "No sound" device and i + 1 is the i-th
 * PortAudio output, an order that CreateOutputDevice reverses.
 */
#include "recorder/engine/OutputDevice.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/NullOutputDevice.h"
#include "recorder/engine/PortAudioOutputDevice.h"
#include "recorder/engine/PortAudioSystem.h"

namespace wc::engine {

QList<DeviceInfo> OutputDevices()
{
    QList<DeviceInfo> devices{{0, QStringLiteral("No sound")}};
    const QList<PortAudioDevice> pa = PortAudioDevices(PortAudioDirection::Output);
    for (int i = 0; i < pa.size(); ++i)
        devices.append({i + 1, pa[i].name});
    return devices;
}

std::unique_ptr<IOutputDevice> CreateOutputDevice(int index)
{
    if (index == 0)
        return std::make_unique<NullOutputDevice>(true);
    if (index > 0) {
        // The list is fetched afresh, so index 3 means pa[2] as it is now; a negative or too large
        // index falls through to the Device error.
        const QList<PortAudioDevice> pa = PortAudioDevices(PortAudioDirection::Output);
        if (index <= pa.size())
            return std::make_unique<PortAudioOutputDevice>(pa[index - 1].paIndex, pa[index - 1].name);
    }
    SetLastError(EngineError::Device, QStringLiteral("no output device %1").arg(index));
    return nullptr;
}

} // namespace wc::engine
