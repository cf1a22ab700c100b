#include "platform/EventWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace wc {

bool ProcessEventsWhile(const std::function<bool()> &busy, int limitMs)
{
    if (!busy())
        return true;
    // A nested event loop sleeps until something happens; the condition is
    // looked at every few milliseconds.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!busy() || clock.elapsed() >= limitMs)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    return !busy();
}

} // namespace wc
