#pragma once

#include "recorder/engine/Decoder.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/IcyProtocol.h"
#include "recorder/engine/StreamAnswer.h"

#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wc::engine {

class HttpWorker;

// Our own HTTP/1.0 and ICY client for one stream. A network thread with its
// own event loop downloads the body, takes the ICY metadata out, hands the
// audio bytes to NetCallbacks::rawBytes and puts them into a ring buffer,
// from which the decoder reads (ReadBytes).
//
// The ring buffer is what keeps a slow reader from being flooded: when it is
// full the network thread stops reading the socket, so TCP slows the server
// down. Stall detection is paused meanwhile.
//
// Threads: Start on the opener's thread; ReadBytes and EnablePrebuffer on the
// decoding thread; everything else from anywhere.
class HttpStream {
public:
    HttpStream(const QUrl &url, const NetOptions &options, const NetCallbacks &callbacks);
    ~HttpStream(); // aborts and joins the network thread
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // Starts the download and waits for an accepted response head (after
    // redirects). False with LastError.
    bool Start();
    // Valid once Start returned true; never changes afterwards.
    const HttpStreamInfo &Info() const { return m_info; }

    // FFmpeg read-callback semantics: bytes read, AVERROR_EOF at the normal
    // end, AVERROR_EXIT after Abort, AVERROR(EIO) after a failure (Failure
    // tells which). Blocks until data is there, with timeouts.
    int ReadBytes(uint8_t *buffer, int size);
    // From now on, reading starts (and after running dry, restarts) only when
    // `bytes` are buffered or the download has ended.
    void EnablePrebuffer(qint64 bytes);
    // Returns once no prebuffering is pending (or the stream has ended), so
    // that audio decoded ahead is not played just before a wait.
    void WaitUntilBuffered();
    // Why the stream stopped early, if it did (also Handle after Abort).
    bool Failure(EngineError &error, QString &detail) const;

    void Abort();
    QString CurrentMetadata() const;
    void SetMetadataListener(std::function<void(const QString &)> listener);

private:
    friend class HttpWorker;
    using Clock = std::chrono::steady_clock;

    void RunThread();
    void WaitReadable(std::unique_lock<std::mutex> &lock);
    // Called by the worker on the network thread.
    void HeadAccepted(HttpStreamInfo info, qint64 ringCapacity);
    void Ended(EngineError error, const QString &detail);
    qint64 RingFree() const;
    bool WaitForSpace(qint64 wanted); // false: there is room after all
    void PushAudio(const char *data, qint64 size);
    void PublishMetadata(const QString &text);
    void Poke(); // wakes the network thread to look at the shared state

    // ring buffer, under m_mutex
    void RingResize(qint64 capacity);
    qint64 RingRead(uint8_t *out, qint64 size);
    void RingWrite(const char *data, qint64 size);

    const QUrl m_url;
    const NetOptions m_options;
    const NetCallbacks m_callbacks;
    HttpStreamInfo m_info; // written by the worker before the head is published

    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // head, data, end, abort
    enum class HeadState { Pending, Accepted, Failed } m_headState = HeadState::Pending;
    bool m_aborted = false;
    bool m_ended = false;
    EngineError m_endError = EngineError::Ok;
    QString m_endDetail;
    std::vector<char> m_ring;
    qint64 m_ringStart = 0;
    qint64 m_ringFill = 0;
    qint64 m_prebuffer = 0; // 0: no prebuffering (while opening)
    bool m_buffering = false;
    bool m_workerWaiting = false; // the worker waits for room in the ring
    bool m_resumeRequested = false;
    Clock::time_point m_lastArrival;
    QString m_metadata;

    std::mutex m_listenerMutex;
    std::function<void(const QString &)> m_listener;

    const int m_wakeFd; // eventfd the network thread listens to
    std::thread m_thread;
};

} // namespace wc::engine
