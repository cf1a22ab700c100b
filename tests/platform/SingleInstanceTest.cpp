/*
 * Checks that only one SingleInstance can claim a key at a time, that a refused second claim wakes
 * the holder, and that destroying the holder frees the key.
 */
#include "platform/SingleInstance.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

TEST(SingleInstance, SecondClaimFailsAndWakesTheFirst)
{
    // A fresh UUID in the key keeps each test away from locks held by other tests or runs.
    const QString key = QStringLiteral("wc-test-") + QUuid::createUuid().toString(QUuid::Id128);
    wc::SingleInstance first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy woken(&first, &wc::SingleInstance::wakeRequested);

    wc::SingleInstance second(key);
    EXPECT_FALSE(second.claim());
    // wait runs the event loop for up to 3000 ms, so the wake has to arrive through it.
    EXPECT_TRUE(woken.wait(3000));
    EXPECT_FALSE(second.isPrimary());
}

TEST(SingleInstance, LockIsFreeAgainAfterTheFirstEnds)
{
    const QString key = QStringLiteral("wc-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        wc::SingleInstance first(key);
        ASSERT_TRUE(first.claim());
    }
    wc::SingleInstance next(key);
    EXPECT_TRUE(next.claim());
}
