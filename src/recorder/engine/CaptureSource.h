#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wc::engine {

struct CaptureDeviceInfo {
    int index = 0;
    QString name;
    QStringList lines;
};

// Sound input, delivered period by period.
class ICaptureSource {
public:
    using Callback = std::function<bool(const float *interleaved, int frames)>;
    virtual ~ICaptureSource() = default;
    // Starts capturing in the given format; the callback runs on the capture
    // thread once per period with `frames` interleaved float frames, and
    // returning false ends the capture (the thread stops by itself; Stop is
    // still needed to join it). False with LastError when it cannot start.
    virtual bool Start(int sampleRate, int channels, int periodMs, Callback callback) = 0;
    // Joins the capture thread; no callback runs after it returns. Must not
    // be called from inside the callback.
    virtual void Stop() = 0;
};

} // namespace wc::engine
