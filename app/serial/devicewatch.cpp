#include "app/serial/devicewatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

DeviceWatch::DeviceWatch(QObject *owner)
    : QObject(owner)
{
}

DeviceWatch::~DeviceWatch()
{
    stop();
}

void DeviceWatch::watch(qintptr descriptor)
{
    stop();
    // A duplicate of its own: one descriptor may have only one read notifier,
    // and QSerialPort has that one. Both see the same open device.
    m_descriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    if (m_descriptor < 0)
        return;
    // An exception notifier wakes only for a hang-up or an invalid
    // descriptor (and for urgent data, which a tty has none of), never for
    // the bytes that QSerialPort reads through its own descriptor.
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Exception);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DeviceWatch::onActivity);
}

void DeviceWatch::stop()
{
    m_hangUpPending = false;
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(int(m_descriptor));
    m_descriptor = -1;
}

bool DeviceWatch::watchedHasHungUp() const
{
    return m_descriptor >= 0 && descriptorHasHungUp(m_descriptor);
}

void DeviceWatch::onActivity()
{
    if (!watchedHasHungUp())
        return;
    // A hung-up line stays that way: no more notices from it. The news goes
    // out from the event loop, since whoever hears it may stop the watch and
    // free the notifier that is still emitting.
    m_notifier->setEnabled(false);
    m_hangUpPending = true;
    QMetaObject::invokeMethod(this, &DeviceWatch::announceHangUp, Qt::QueuedConnection);
}

void DeviceWatch::announceHangUp()
{
    if (!m_hangUpPending)
        return;
    m_hangUpPending = false;
    Q_EMIT hungUp();
}

bool DeviceWatch::descriptorHasHungUp(qintptr descriptor)
{
    pollfd state { int(descriptor), POLLIN, 0 };
    int ready;
    do {
        ready = ::poll(&state, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    termios settings {};
    return ::tcgetattr(int(descriptor), &settings) != 0 && (errno == EIO || errno == EBADF);
}
