#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace wc::engine {

struct DeviceInfo {
    int index = 0;
    QString name;
};

// Where a channel's processed audio goes. Audio is interleaved float32 in the
// format given to Open. All three calls come from the owning channel's pump
// thread; an implementation needs no locking of its own.
class IOutputDevice {
public:
    virtual ~IOutputDevice() = default;
    virtual bool Open(int sampleRate, int channels) = 0;
    // Blocks about as long as the audio lasts (a device with a buffer may
    // return earlier, by at most its buffer's length). False: the device
    // failed; LastError says why.
    virtual bool Write(const float *interleaved, int frames) = 0;
    virtual void Close() = 0;
    // Whether anybody hears what is written (the "No sound" device: no).
    virtual bool Audible() const { return true; }
};

} // namespace wc::engine
