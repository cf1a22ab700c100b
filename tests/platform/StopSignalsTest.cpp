#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using wc::StopSignals;

namespace {

// Runs the event loop until `received` names a signal or time runs out.
QList<int> deliveredAfterRaising(StopSignals &watch, int signalNumber)
{
    QList<int> delivered;
    QObject::connect(&watch, &StopSignals::received, [&delivered](int number) { delivered << number; });
    ::raise(signalNumber);
    QElapsedTimer timer;
    timer.start();
    while (delivered.isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return delivered;
}

} // namespace

// The signal reaches the event loop as a Qt signal instead of ending the
// process; once the watch is gone, the handler found before is back.
TEST(StopSignals, DeliversSigintAndSigtermOnTheEventLoop)
{
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction before = {};
        ::sigaction(signalNumber, nullptr, &before);
        {
            StopSignals watch;
            ASSERT_TRUE(watch.Watch());
            EXPECT_EQ(deliveredAfterRaising(watch, signalNumber), QList<int> {signalNumber});
        }
        struct sigaction after = {};
        ::sigaction(signalNumber, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signalNumber;
    }
}

// The handlers are process-wide: a second watch would steal the first one's
// signals, so it is refused and the first keeps them.
TEST(StopSignals, OneWatchAtATime)
{
    StopSignals first;
    ASSERT_TRUE(first.Watch());
    {
        StopSignals second;
        EXPECT_FALSE(second.Watch());
    }
    EXPECT_EQ(deliveredAfterRaising(first, SIGTERM), QList<int> {SIGTERM});
}
