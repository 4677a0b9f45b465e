#include "toolkit/timer.h"

#include "toolkit/guarded.h"

#include <QPointer>
#include <QTimerEvent>

#include <chrono>
#include <thread>

namespace {

constexpr qint64 nsPerMs = 1000 * 1000;

} // namespace

TTimer::TTimer(QObject *owner)
    : QObject(owner)
{
    m_clock.start();
    restart();
}

void TTimer::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restart();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void TTimer::restart()
{
    m_timer.stop();
    m_sleeping = false;
    if (!m_enabled || m_interval <= 0)
        return;
    m_periodStartNs = m_clock.nsecsElapsed();
    m_lastTickNs = m_periodStartNs;
    armAfter(m_periodStartNs);
}

void TTimer::sleep()
{
    m_sleeping = true;
    if (!m_inHandler)
        m_timer.stop();
}

void TTimer::wake()
{
    if (!m_sleeping)
        return;
    m_sleeping = false;
    // A tick in progress arms the next one itself when its handler returns.
    if (m_inHandler || !m_enabled || m_interval <= 0)
        return;
    armAfter(m_clock.nsecsElapsed());
}

void TTimer::armAfter(qint64 nowNs)
{
    // The first grid instant after now and after the last tick: ticks that a
    // busy event loop missed are skipped, not made up in a rush.
    const qint64 periodNs = qint64(m_interval) * nsPerMs;
    const qint64 sinceStart = qMax(nowNs, m_lastTickNs) - m_periodStartNs;
    m_nextTickNs = m_periodStartNs + (sinceStart / periodNs + 1) * periodNs;
    // Qt's precise timers count whole milliseconds from now and never fire
    // early: rounding up lands the tick on its instant or within a
    // millisecond after it, as a free-running Qt timer's ticks land. An
    // instant less than a millisecond away (a wake just before it) would
    // come a whole millisecond late, after bytes that the free-running poll
    // would not have seen yet: that tick comes from the next turn of the
    // event loop and waits out the rest itself.
    const qint64 waitNs = m_nextTickNs - m_clock.nsecsElapsed();
    const int waitMs = waitNs >= nsPerMs ? int((waitNs + nsPerMs - 1) / nsPerMs) : 0;
    m_timer.start(waitMs, Qt::PreciseTimer, this);
}

void TTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_timer.stop();
    const qint64 earlyNs = m_nextTickNs - m_clock.nsecsElapsed();
    if (earlyNs >= nsPerMs) {
        // Armed ticks wait on the event loop; only the last millisecond is
        // waited out here. An event that comes sooner than that (the clock
        // and Qt's timers disagreeing) waits on the event loop again rather
        // than holding the window still.
        m_timer.start(int((earlyNs + nsPerMs - 1) / nsPerMs), Qt::PreciseTimer, this);
        return;
    }
    if (earlyNs > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(earlyNs));
    m_lastTickNs = m_nextTickNs;
    // The handler may free this timer (an LED's change handler that ends its
    // blinking, a tick that closes the window that owns it): the tick holds
    // its own reference to the handler, and nothing of the timer is touched
    // once it is gone.
    const QPointer<TTimer> alive(this);
    const bool wasInHandler = m_inHandler;
    m_inHandler = true;
    if (*m_onTimer) {
        const std::shared_ptr<const Handler> handler = m_onTimer;
        RunGuarded([&handler, this] { (*handler)(this); });
    }
    if (!alive)
        return;
    m_inHandler = wasInHandler;
    // The handler may have let the timer sleep (also just after it restarted
    // the period), restarted or stopped it; otherwise the next tick is armed
    // from the grid.
    if (m_sleeping) {
        m_timer.stop();
        return;
    }
    if (m_timer.isActive() || !m_enabled || m_interval <= 0)
        return;
    armAfter(m_clock.nsecsElapsed());
}
