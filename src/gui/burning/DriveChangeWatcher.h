#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QSocketNotifier;
class QTimer;

namespace wc {

// Tells when an optical drive comes or goes or its disc changes: the
// kernel's device events (a netlink socket, no udev library needed) for
// block devices named sr*. A burst of events (a tray closing sends
// several) is told once, half a second after the last. Where the socket
// cannot be had (a container without netlink) Listening() is false and
// nothing is told; the dialogs still read the drive when the member
// chooses it. Thread of the owner; nothing blocks.
class DriveChangeWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int SettleMs = 500;

    explicit DriveChangeWatcher(QObject *parent = nullptr);
    ~DriveChangeWatcher() override;

    bool Listening() const { return m_socket >= 0; }
    // After a burst of drive events. A later assignment replaces an
    // earlier.
    std::function<void()> OnChange;

    // Whether a kernel event message ("change@/devices/…\0ACTION=change\0
    // SUBSYSTEM=block\0DEVNAME=sr0\0…") is about an optical drive.
    static bool IsDriveEvent(const QByteArray &message);
    // As if a drive event had come in (tests, and the window's own reasons
    // to look again).
    void Notify();

private:
    void ReadEvents();

    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_settle;
};

} // namespace wc
