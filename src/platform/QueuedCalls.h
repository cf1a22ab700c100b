#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace wc {

// Carries calls from any thread to the thread of one object, in the order
// they were posted, and runs them there while the receiver lives.
//
// Qt's own queued calls would do the same, but Qt guards its event queues
// with locks the race checker cannot see (Debian's Qt is not built for it),
// so every byte a queued call carries looks like a race to it and real
// races drown. Here the call is built completely before it is posted and
// the hand-over is announced to the checker on both sides; without the
// checker the announcements compile to nothing.
class QueuedCalls : public QObject {
public:
    // Calls `call` on the receiver's thread; dropped once the receiver is
    // gone. Any thread; never blocks for long, never runs the call itself.
    using Poster = std::function<void(std::function<void()> call)>;

    // Lives in the thread of `parent`, and dies with it: calls still queued
    // then are dropped.
    explicit QueuedCalls(QObject *parent);
    ~QueuedCalls() override;

    // A poster threads may keep for as long as they like, also beyond the
    // receiver's life: asking a QPointer from another thread whether the
    // receiver still lives is itself a race.
    Poster MakePoster() const;

protected:
    bool event(QEvent *event) override;

private:
    struct Target;
    std::shared_ptr<Target> m_target;
};

} // namespace wc
