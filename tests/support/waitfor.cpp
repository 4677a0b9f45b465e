/*
 * Waits by turning a Qt event loop, so timers and sockets are served meanwhile; waitFor() polls
 * through runEventLoopFor().
 */
#include "waitfor.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs, int pollMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        // Checked after the condition, so a timeout of 0 still asks once.
        if (deadline.hasExpired())
            return false;
        runEventLoopFor(pollMs);
    }
}
