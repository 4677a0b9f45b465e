#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Tells whether an open serial device is still there. A read error from
// QSerialPort does not say so: Qt 6.4 also reports a wake-up whose bytes
// another reader took as one, and from Qt 6.7.1 on a line that hung up (a USB
// adapter pulled) reads nothing without any error at all. The descriptor
// itself knows: it hangs up, or turns invalid.
//
// While watching, the watch holds a duplicate of the descriptor and emits
// hungUp() from the event loop as soon as the line hangs up, whether or not
// QSerialPort noticed; bytes that arrive do not wake it. A watch stopped
// before then emits nothing.
class DeviceWatch : public QObject {
    Q_OBJECT

public:
    explicit DeviceWatch(QObject *owner = nullptr);
    ~DeviceWatch() override;

    void watch(qintptr descriptor);
    void stop();

    // The watched descriptor has hung up or is no longer valid.
    bool watchedHasHungUp() const;

    // Whether an open descriptor has hung up (poll() reports POLLHUP,
    // POLLERR or POLLNVAL, or tcgetattr() fails with EIO or EBADF).
    static bool descriptorHasHungUp(qintptr descriptor);

Q_SIGNALS:
    void hungUp();

private:
    void onActivity();
    void announceHangUp();

    qintptr m_descriptor = -1;
    bool m_hangUpPending = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
