/*
 * Runs functions on the receiver's thread by posting each one as a custom event. A poster can be
 * copied to any thread and holds a shared Target, through which it reaches the receiver. The
 * receiver's destructor clears the Target's pointer under its mutex, so a call posted after that
 * is deleted instead of sent. Under ThreadSanitizer, release and acquire annotations on each event
 * tie the poster's writes to the receiver's reads.
 */
#include "platform/QueuedCalls.h"

#include <QCoreApplication>
#include <QEvent>

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define WC_RACE_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WC_RACE_CHECKER 1
#endif
#endif

#ifdef WC_RACE_CHECKER
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace wc {

namespace {

// Registered once during static initialisation, which gives an event type unique within the
// process.
const QEvent::Type kCallEvent = QEvent::Type(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call)
        : QEvent(kCallEvent)
        , m_call(std::move(call))
    {
    }
    void Run() { m_call(); }

private:
    std::function<void()> m_call;
};

void HandedOver([[maybe_unused]] void *what)
{
#ifdef WC_RACE_CHECKER
    __tsan_release(what);
#endif
}

void TakenOver([[maybe_unused]] void *what)
{
#ifdef WC_RACE_CHECKER
    __tsan_acquire(what);
#endif
}

} // namespace

// What the posting threads share with the receiver: the receiver's address
// while it lives.
struct QueuedCalls::Target {
    std::mutex mutex;
    QueuedCalls *receiver = nullptr;

    void Post(std::function<void()> call)
    {
        auto *event = new CallEvent(std::move(call));
        HandedOver(event);
        // The lock covers both the check and postEvent, so the destructor cannot finish between
        // them.
        std::lock_guard lock(mutex);
        if (!receiver) {
            delete event;
            return;
        }
        QCoreApplication::postEvent(receiver, event);
    }
};

QueuedCalls::QueuedCalls(QObject *parent)
    : QObject(parent)
    , m_target(std::make_shared<Target>())
{
    m_target->receiver = this;
}

QueuedCalls::~QueuedCalls()
{
    std::lock_guard lock(m_target->mutex);
    m_target->receiver = nullptr;
}

QueuedCalls::Poster QueuedCalls::MakePoster() const
{
    return [target = m_target](std::function<void()> call) { target->Post(std::move(call)); };
}

bool QueuedCalls::event(QEvent *event)
{
    // Before the event is looked at: the poster wrote it last.
    TakenOver(event);
    if (event->type() != kCallEvent)
        return QObject::event(event);
    static_cast<CallEvent *>(event)->Run();
    return true;
}

} // namespace wc
