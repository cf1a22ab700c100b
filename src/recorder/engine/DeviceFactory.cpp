/*
 * Builds the output and capture device lists from PortAudio's enumeration and opens a device by
 * its list position. Position 0 of the output list is the null device, so PortAudio output i
 * appears at i + 1, and CreateOutputDevice subtracts one to find PortAudio's entry; capture
 * positions map to PortAudio's entries directly. The open functions call PortAudioDevices again
 * rather than keeping a list from earlier. SoundCardOf and CaptureDeviceFor pair an output with a
 * capture device by comparing card names without regard to case.
 */
#include "recorder/engine/DeviceFactory.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/NullOutputDevice.h"
#include "recorder/engine/PortAudioCaptureSource.h"
#include "recorder/engine/PortAudioOutputDevice.h"
#include "recorder/engine/PortAudioSystem.h"

#include <QRegularExpression>

namespace wc::engine {

DeviceInfo NoSoundDevice() { return {0, QStringLiteral("No sound")}; }

QList<DeviceInfo> OutputDevices()
{
    QList<DeviceInfo> devices {NoSoundDevice()};
    const QList<PortAudioDevice> pa = PortAudioDevices(PortAudioDirection::Output);
    for (int i = 0; i < pa.size(); ++i)
        devices.append({i + 1, pa[i].name});
    return devices;
}

std::unique_ptr<IOutputDevice> CreateOutputDevice(int index, OutputLatency latency)
{
    if (index == 0)
        return std::make_unique<NullOutputDevice>(true);
    // Negative indices skip this block and reach the Device error. With two PortAudio outputs, 1
    // and 2 open pa[0] and pa[1], and 3 fails.
    if (index > 0) {
        const QList<PortAudioDevice> pa = PortAudioDevices(PortAudioDirection::Output);
        if (index <= pa.size())
            return std::make_unique<PortAudioOutputDevice>(pa[index - 1].paIndex, pa[index - 1].name, latency);
    }
    SetLastError(EngineError::Device, QStringLiteral("no output device %1").arg(index));
    return nullptr;
}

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
    SetLastError(EngineError::Device, QStringLiteral("no input device %1").arg(index));
    return nullptr;
}

QString SoundCardOf(const QString &deviceName)
{
    // The card must be followed by a comma or a closing parenthesis, so "Card: Device (hw:1,0)"
    // gives "hw:1".
    static const QRegularExpression hw(QStringLiteral("\\((hw:\\d+)[,)]"));
    if (const auto match = hw.match(deviceName); match.hasMatch())
        return match.captured(1);
    const qsizetype colon = deviceName.indexOf(QLatin1Char(':'));
    // colon > 0 keeps a name that starts with a colon whole, so "USB Audio: Mic" gives "USB
    // Audio".
    return (colon > 0 ? deviceName.left(colon) : deviceName).trimmed();
}

int CaptureDeviceFor(const QString &outputName, const QList<CaptureDeviceInfo> &captures)
{
    if (captures.isEmpty())
        return -1;
    const QString card = SoundCardOf(outputName);
    for (const CaptureDeviceInfo &capture : captures) {
        // An empty card name matches nothing, so a blank output name always falls back to the
        // first capture device.
        if (!card.isEmpty() && SoundCardOf(capture.name).compare(card, Qt::CaseInsensitive) == 0)
            return capture.index;
    }
    return captures.first().index;
}

} // namespace wc::engine
