/*
 * Handles the player's devices. It lists output and capture devices from the engine, keeps the
 * chosen OutputDevice, InputDevice and input line, and builds the output device that a channel
 * plays to. Output 0 ("No sound") is resolved without asking the sound cards, and any output that
 * cannot be found falls back to it. Choosing a device raises OnOutDeviceChange or
 * OnRecDeviceChange, and choosing an input also reselects its enabled line, which raises
 * OnInputChange. EnsureOutputDevice and EnsureInputDevice pick a default only while nothing is
 * chosen yet (index below 0).
 */
#include "recorder/QSBass.h"

#include "recorder/QSBassInternal.h"
#include "recorder/engine/DeviceFactory.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/NullOutputDevice.h"

#include <optional>

namespace wc {

using qsbass::kNotAvailable;

namespace {

// The device of a list with the given number, or null.
template<typename List> auto deviceWithIndex(const List &devices, int index) -> decltype(&devices.first())
{
    // Matches the device's own index field, not its place in the list; the first match wins.
    for (const auto &device : devices) {
        if (device.index == index)
            return &device;
    }
    return nullptr;
}

// The output device with the given number. "No sound" is known without
// asking the sound cards, so that a player using it loads no sound library.
std::optional<engine::DeviceInfo> outputDevice(int index)
{
    if (index == 0)
        return engine::NoSoundDevice();
    const auto devices = engine::OutputDevices();
    if (const auto *device = deviceWithIndex(devices, index))
        return *device;
    return std::nullopt;
}

} // namespace

void TQSBASSPlayer::OutputDevices(QStringList &list) const
{
    list.clear();
    const auto devices = engine::OutputDevices();
    for (const auto &device : devices)
        list << device.name;
}

void TQSBASSPlayer::InputDevices(QStringList &list) const
{
    list.clear();
    const auto devices = engine::CaptureDevices();
    for (const auto &device : devices)
        list << device.name;
}

QString TQSBASSPlayer::OutputDeviceName() const
{
    const auto device = outputDevice(OutputDevice);
    return device ? device->name : kNotAvailable;
}

QString TQSBASSPlayer::InputDeviceName() const
{
    const auto *device = deviceWithIndex(engine::CaptureDevices(), InputDevice);
    return device ? device->name : kNotAvailable;
}

bool TQSBASSPlayer::SelectOutputDevice(int id)
{
    // An unknown id recurses with 0, which outputDevice always resolves, so the recursion stops
    // after one step and the call still returns true.
    if (!outputDevice(id))
        return SelectOutputDevice(0);
    // The event fires only on a real change; selecting the current device again is silent.
    if (OutputDevice != id) {
        OutputDevice = id;
        if (OnOutDeviceChange)
            OnOutDeviceChange(id, OutputDeviceName());
    }
    return true;
}

bool TQSBASSPlayer::SelectOutputDeviceNamed(const QString &name)
{
    if (name == engine::NoSoundDevice().name)
        return SelectOutputDevice(0);
    const auto devices = engine::OutputDevices();
    for (const auto &device : devices) {
        if (device.name == name)
            return SelectOutputDevice(device.index);
    }
    // Position 0 of the list is passed over, as in EnsureOutputDevice; with fewer than two entries
    // this falls back to "No sound".
    return SelectOutputDevice(devices.size() > 1 ? devices.at(1).index : 0);
}

int TQSBASSPlayer::CaptureDeviceForOutput() const
{
    return engine::CaptureDeviceFor(OutputDeviceName(), engine::CaptureDevices());
}

bool TQSBASSPlayer::SelectInputDevice(int id)
{
    // With a CaptureFactory set, any id is accepted without being listed.
    if (!deviceWithIndex(engine::CaptureDevices(), id) && !CaptureFactory) {
        ReportError(int(engine::EngineError::Device));
        return false;
    }
    InputDevice = id;
    if (OnRecDeviceChange)
        OnRecDeviceChange(id, InputDeviceName());
    // This keeps the line in range for the new device: if the old line index is past the new
    // device's lines, EnabledInputLine gives 0 (or -1, which SelectInputLine rejects silently).
    SelectInputLine(EnabledInputLine());
    return true;
}

bool TQSBASSPlayer::EnsureOutputDevice()
{
    if (OutputDevice >= 0)
        return true;
    // The first real device when there is one; otherwise "no sound".
    const auto devices = engine::OutputDevices();
    return SelectOutputDevice(devices.size() > 1 ? devices.at(1).index : 0);
}

bool TQSBASSPlayer::EnsureInputDevice()
{
    if (InputDevice >= 0)
        return true;
    // Id 0 is used here without listing the capture devices at all.
    if (CaptureFactory)
        return SelectInputDevice(0);
    const auto devices = engine::CaptureDevices();
    if (devices.isEmpty()) {
        ReportError(int(engine::EngineError::Device));
        return false;
    }
    return SelectInputDevice(devices.first().index);
}

void TQSBASSPlayer::InputLines(QStringList &list) const
{
    const auto devices = engine::CaptureDevices();
    const auto *device = deviceWithIndex(devices, InputDevice);
    list = device ? device->lines : QStringList();
    if (list.isEmpty() && InputDevice >= 0)
        list << QStringLiteral("Input");
}

int TQSBASSPlayer::EnabledInputLine() const
{
    QStringList lines;
    InputLines(lines);
    // Example: with m_inputLine 3 and two lines this gives 0; with no lines it gives -1.
    return m_inputLine >= 0 && m_inputLine < lines.size() ? m_inputLine : (lines.isEmpty() ? -1 : 0);
}

bool TQSBASSPlayer::SelectInputLine(int index)
{
    if (index < 0)
        return false;
    QStringList lines;
    InputLines(lines);
    if (index >= lines.size())
        return false;
    m_inputLine = index;
    if (OnInputChange)
        OnInputChange(index, InputLineName());
    return true;
}

QString TQSBASSPlayer::InputLineName() const
{
    QStringList lines;
    InputLines(lines);
    const int line = EnabledInputLine();
    return line >= 0 && line < lines.size() ? lines.at(line) : kNotAvailable;
}

std::unique_ptr<engine::IOutputDevice> TQSBASSPlayer::MakeOutput() const
{
    // Device 0 never goes to the sound library; PacedNullOutput decides whether it consumes audio
    // at real-time pace.
    if (OutputDevice == 0)
        return std::make_unique<engine::NullOutputDevice>(PacedNullOutput);
    return engine::CreateOutputDevice(
        OutputDevice, ResponsiveOutput ? engine::OutputLatency::Responsive : engine::OutputLatency::Smooth);
}

} // namespace wc
