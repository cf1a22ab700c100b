/*
 * Watches kernel device events on a netlink socket and reports changes to optical drives. The
 * socket notifier calls ReadEvents, which drains every waiting message. Each message that
 * IsDriveEvent accepts restarts the single-shot settle timer. Only when that timer runs out is
 * OnChange called. Notify feeds the same timer without the socket.
 */
#include "gui/burning/DriveChangeWatcher.h"

#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wc {

namespace {

// The kernel's own multicast group of device events (udev's is 2).
constexpr unsigned KernelEvents = 1;

} // namespace

DriveChangeWatcher::DriveChangeWatcher(QObject *parent)
    : QObject(parent)
    , m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    // start() on a running single-shot timer restarts it, so a burst ends in one call SettleMs
    // after its last event.
    connect(m_settle, &QTimer::timeout, this, [this] {
        if (OnChange)
            OnChange();
    });
    // The socket is non-blocking, so the receive loop ends once the queue is empty. If the socket
    // or bind fails, m_socket stays -1 and no notifier is made.
    m_socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (m_socket < 0)
        return;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = KernelEvents;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DriveChangeWatcher::ReadEvents);
}

DriveChangeWatcher::~DriveChangeWatcher()
{
    // The notifier goes before its descriptor is closed. It is null when setup failed, and
    // deleting null does nothing.
    delete m_notifier;
    if (m_socket >= 0)
        ::close(m_socket);
}

bool DriveChangeWatcher::IsDriveEvent(const QByteArray &message)
{
    bool block = false;
    bool optical = false;
    const QList<QByteArray> fields = message.split('\0');
    for (const QByteArray &field : fields) {
        if (field == "SUBSYSTEM=block")
            block = true;
        else if (field.startsWith("DEVNAME=")) {
            const QByteArray name = field.mid(8);
            // The last DEVNAME field in a message decides; the leading "action@path" field matches
            // neither test.
            optical = name.startsWith("sr") || name.startsWith("/dev/sr");
        }
    }
    return block && optical;
}

void DriveChangeWatcher::Notify() { m_settle->start(); }

void DriveChangeWatcher::ReadEvents()
{
    char buffer[8192];
    ssize_t length = 0;
    // Each recv returns one event datagram. Reading stops at 0 or an error, which includes no more
    // data waiting.
    while ((length = ::recv(m_socket, buffer, sizeof buffer, 0)) > 0) {
        if (IsDriveEvent(QByteArray(buffer, int(length))))
            Notify();
    }
}

} // namespace wc
