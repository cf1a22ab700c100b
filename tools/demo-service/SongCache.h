#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace wc::demo {

// One song of a station's timeline as it is synthesised and encoded.
struct SongRecipe {
    QString artist;
    QString title;
    double seconds = 0;
    auto Key() const { return std::tuple(artist, title, qint64(std::llround(seconds * 1000))); }
};

// Every song encoded once (SynthesizeSong + EncodeMp3) and kept. Encoding
// runs on a worker thread of its own, one song at a time in the order asked,
// so that station connections never wait on the server thread.
//
// Threads: all methods from any thread.
class SongCache {
public:
    enum class State { Pending, Ready, Failed };
    struct Lookup {
        State state = State::Pending;
        std::shared_ptr<const QByteArray> mp3; // set when Ready
    };

    explicit SongCache(const QString &encoderProgram);
    ~SongCache(); // Shutdown()
    SongCache(const SongCache &) = delete;
    SongCache &operator=(const SongCache &) = delete;

    // Does not block: a song not asked for before is queued for encoding and
    // comes back Pending. After Shutdown everything not ready is Failed.
    Lookup Request(const SongRecipe &song);
    // Blocks until the song is Ready or Failed, or the time is up (then Pending).
    Lookup Wait(const SongRecipe &song, int timeoutMs);
    // The last encoding failure, or empty.
    QString LastError() const;
    // Cancels the song being encoded and joins the worker. Idempotent.
    void Shutdown();

private:
    using Key = decltype(SongRecipe().Key());
    struct Entry {
        SongRecipe recipe;
        Lookup result;
    };
    void Run();
    Lookup Find(const SongRecipe &song) const; // under m_mutex

    const QString m_program;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, Entry> m_songs;
    std::vector<Key> m_queue;
    QString m_error;
    std::atomic<bool> m_stopping {false};
    std::thread m_worker;
};

} // namespace wc::demo
