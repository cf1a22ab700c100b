#pragma once

#include "recorder/engine/CaptureSource.h"
#include "recorder/engine/OutputDevice.h"
#include "recorder/engine/OutputLatency.h"

#include <QList>
#include <QString>

#include <memory>

// Where the engine's devices come from: the lists of output and capture
// devices and the factories that open one of them. Output index 0 is always
// "No sound", our own device that needs no sound card; 1..n are PortAudio's
// output devices in PortAudio's order. Capture devices are numbered from 0
// in PortAudio's order, separately from the outputs. Any thread.
namespace wc::engine {

// Looks at the sound cards: loads PortAudio on the first call.
QList<DeviceInfo> OutputDevices();

// Output device 0, known without a look at any sound card.
DeviceInfo NoSoundDevice();

// Index 0 gives a paced NullOutputDevice, and loads no sound library. A bad
// index gives null with LastError Device. `latency` matters to sound cards only.
std::unique_ptr<IOutputDevice> CreateOutputDevice(int index, OutputLatency latency = OutputLatency::Smooth);

// PortAudio's input devices, index 0 upward. ALSA offers no per-line input
// switching through PortAudio, so every device has the one line "Input".
QList<CaptureDeviceInfo> CaptureDevices();

// Null with LastError Device for a bad index.
std::unique_ptr<ICaptureSource> CreateCaptureSource(int index);

// The sound card a device name belongs to: ALSA names read "Card: Device
// (hw:N,M)"; the card is the "hw:N" part when there is one, else the text
// before the first colon, else the whole name.
QString SoundCardOf(const QString &deviceName);

// The capture device on the same sound card as the named output device,
// else the default capture device (PortAudio's first, index 0); -1 when
// there is no capture device at all.
int CaptureDeviceFor(const QString &outputName, const QList<CaptureDeviceInfo> &captures);

} // namespace wc::engine
