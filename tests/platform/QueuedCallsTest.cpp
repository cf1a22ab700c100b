#include "platform/QueuedCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using wc::QueuedCalls;

namespace {

void processEventsUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Calls posted from other threads run on the receiver's thread, each
// thread's in the order it posted them, and what they carry arrives whole
// (the race checker, when built in, watches the hand-over).
TEST(QueuedCalls, RunOnTheReceiversThreadInOrder)
{
    QObject owner;
    QueuedCalls calls(&owner);
    constexpr int kThreads = 3, kCalls = 200;
    std::vector<std::vector<int>> received(kThreads);
    int onOtherThreads = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([post = calls.MakePoster(), t, &received, &onOtherThreads] {
            for (int n = 0; n < kCalls; ++n) {
                std::vector<int> payload(16, n); // heap data built on this thread
                post([t, payload, &received, &onOtherThreads] {
                    if (QThread::currentThread() != QCoreApplication::instance()->thread())
                        ++onOtherThreads;
                    received[size_t(t)].push_back(payload.back());
                });
            }
        });
    }
    for (auto &poster : posters)
        poster.join();
    processEventsUntil([&] {
        for (const auto &list : received)
            if (list.size() < size_t(kCalls))
                return false;
        return true;
    });
    EXPECT_EQ(onOtherThreads, 0);
    for (const auto &list : received) {
        ASSERT_EQ(list.size(), size_t(kCalls));
        for (int n = 0; n < kCalls; ++n)
            EXPECT_EQ(list[size_t(n)], n);
    }
}

// A poster outlives its receiver: calls queued before the receiver died and
// calls posted afterwards are dropped, nothing runs against a dead object.
TEST(QueuedCalls, NothingRunsOnceTheReceiverIsGone)
{
    int ran = 0;
    QueuedCalls::Poster post;
    {
        auto *owner = new QObject;
        auto *calls = new QueuedCalls(owner);
        post = calls->MakePoster();
        post([&ran] { ++ran; });
        delete owner;
    }
    std::thread late([&post, &ran] { post([&ran] { ++ran; }); });
    late.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}
