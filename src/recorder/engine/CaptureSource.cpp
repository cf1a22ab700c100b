/*
 * Lists the input devices PortAudio reports and opens one of them as a capture source. The index a
 * CaptureDeviceInfo carries is its position in that input list, and CreateCaptureSource looks it
 * up in a fresh list, so a device added or removed between the two calls shifts which device an
 * index names.
 */
#include "recorder/engine/CaptureSource.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/PortAudioCaptureSource.h"
#include "recorder/engine/PortAudioSystem.h"

namespace wc::engine {

QList<CaptureDeviceInfo> CaptureDevices()
{
    QList<CaptureDeviceInfo> devices;
    const QList<PortAudioDevice> pa = PortAudioDevices(PortAudioDirection::Input);
    for (int i = 0; i < pa.size(); ++i)
        devices.append({i, pa[i].name, {QStringLiteral("Input")}});
    return devices;
}

std::unique_ptr<ICaptureSource> CreateCaptureSource(int index)
{
    const QList<PortAudioDevice> pa = PortAudioDevices(PortAudioDirection::Input);
    if (index >= 0 && index < pa.size())
        return std::make_unique<PortAudioCaptureSource>(pa[index].paIndex, pa[index].name);
    // An index outside the list gives null, with the reason left in LastError.
    SetLastError(EngineError::Device, QStringLiteral("no input device %1").arg(index));
    return nullptr;
}

} // namespace wc::engine
