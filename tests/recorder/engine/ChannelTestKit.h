#pragma once

// Fakes and waiting helpers for the channel tests.

#include "recorder/engine/Channel.h"
#include "recorder/engine/OutputDevice.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace wc::test {

// An output that keeps what it is given and notes which threads called it.
class RecordingOutput final : public engine::IOutputDevice {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<float> audio;
        std::set<std::thread::id> threads;
        int opens = 0;
        int closes = 0;
        bool failOpen = false;
        bool audible = true; // what Audible() answers
        // Time each write takes, so that a test can keep audio flowing for
        // a while (0: as fast as the channel delivers).
        std::chrono::microseconds writeTime {0};
    };
    explicit RecordingOutput(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    bool Open(int, int channels) override
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->threads.insert(std::this_thread::get_id());
        ++m_shared->opens;
        m_channels = channels;
        if (m_shared->failOpen)
            engine::SetLastError(engine::EngineError::Device, QStringLiteral("test device refuses"));
        return !m_shared->failOpen;
    }
    bool Write(const float *data, int frames) override
    {
        if (m_shared->writeTime.count() > 0)
            std::this_thread::sleep_for(m_shared->writeTime);
        std::lock_guard lock(m_shared->mutex);
        m_shared->threads.insert(std::this_thread::get_id());
        m_shared->audio.insert(m_shared->audio.end(), data, data + size_t(frames) * size_t(m_channels));
        return true;
    }
    void Close() override
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->threads.insert(std::this_thread::get_id());
        ++m_shared->closes;
    }
    bool Audible() const override
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->audible;
    }

private:
    std::shared_ptr<Shared> m_shared;
    int m_channels = 2;
};

// Counts and records what the syncs report, and lets the test wait for it.
struct SyncLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    QStringList metadata;
    int ended = 0;

    engine::ChannelSyncs Syncs()
    {
        engine::ChannelSyncs syncs;
        syncs.ended = [this] {
            std::lock_guard lock(mutex);
            ++ended;
            events.push_back("ended");
            changed.notify_all();
        };
        syncs.error = [this](engine::EngineError error, const QString &) {
            std::lock_guard lock(mutex);
            events.push_back(std::string("error:") + engine::ErrorName(error));
            changed.notify_all();
        };
        syncs.metadata = [this](const QString &text) {
            std::lock_guard lock(mutex);
            metadata.append(text);
            changed.notify_all();
        };
        return syncs;
    }
    // Generous: only a bound against hanging, never a measure of speed.
    bool WaitForEnded(int count, int timeoutMs = 60000)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended >= count; });
    }
};

// Polls `condition` until it holds or the time is up.
inline bool Eventually(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace wc::test
