/*
 * Encodes each song once on a single worker thread and keeps the result by key. Request adds an
 * entry and appends its key to a first-in, first-out queue under m_mutex. Run takes keys from the
 * front and encodes with the lock released, then stores Ready or Failed and wakes every waiter on
 * m_changed. Shutdown sets m_stopping, which both ends Run's loop and cancels the running
 * EncodeMp3 through the same atomic.
 */
#include "SongCache.h"

#include "Mp3Encoder.h"
#include "SongSynth.h"

#include <chrono>

namespace wc::demo {

// m_worker is the last member, so the mutex, map and queue already exist when Run starts locking
// them.
SongCache::SongCache(const QString &encoderProgram)
    : m_program(encoderProgram)
    , m_worker([this] { Run(); })
{
}

SongCache::~SongCache() { Shutdown(); }

SongCache::Lookup SongCache::Find(const SongRecipe &song) const
{
    const auto it = m_songs.find(song.Key());
    if (it == m_songs.end())
        return {m_stopping ? State::Failed : State::Pending, nullptr};
    return it->second.result;
}

SongCache::Lookup SongCache::Request(const SongRecipe &song)
{
    std::lock_guard lock(m_mutex);
    const Key key = song.Key();
    if (m_songs.find(key) == m_songs.end()) {
        if (m_stopping)
            return {State::Failed, nullptr};
        m_songs.emplace(key, Entry {song, {}});
        m_queue.push_back(key);
        m_changed.notify_all();
    }
    return Find(song);
}

SongCache::Lookup SongCache::Wait(const SongRecipe &song, int timeoutMs)
{
    // Request locks m_mutex itself, so it must run before the lock here is taken.
    Request(song);
    std::unique_lock lock(m_mutex);
    // A negative timeout counts as zero: the state is checked once without waiting.
    m_changed.wait_for(
        lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return Find(song).state != State::Pending; });
    return Find(song);
}

QString SongCache::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void SongCache::Shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto &[key, entry] : m_songs) {
            if (entry.result.state == State::Pending)
                entry.result.state = State::Failed;
        }
        m_changed.notify_all();
    }
    if (m_worker.joinable())
        m_worker.join();
}

void SongCache::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const Key key = m_queue.front();
        m_queue.erase(m_queue.begin());
        const SongRecipe recipe = m_songs.at(key).recipe;
        lock.unlock();

        QString error;
        const QByteArray mp3
            = EncodeMp3(SynthesizeSong(recipe.artist, recipe.title, recipe.seconds), m_program, &m_stopping, &error);

        lock.lock();
        Lookup &result = m_songs.at(key).result;
        if (mp3.isEmpty()) {
            result.state = State::Failed;
            if (!m_stopping)
                m_error = QStringLiteral("cannot encode \"%1 - %2\": %3").arg(recipe.artist, recipe.title, error);
        } else if (result.state == State::Pending) {
            // Only an entry still Pending becomes Ready; if Shutdown has already marked it Failed,
            // the finished MP3 is dropped.
            result = {State::Ready, std::make_shared<const QByteArray>(mp3)};
        }
        m_changed.notify_all();
    }
}

} // namespace wc::demo
