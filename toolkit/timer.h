#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

// A message-based timer. It is enabled with an interval of 1000 ms from
// creation and ticks through the event loop; writing the interval it already
// has leaves a running timer alone, any other interval restarts its period.
// An interval of 0 or a disabled timer does not tick.
//
// Its ticks keep to a grid: the period starts when the timer is started or
// its interval changes, and tick k comes at start + k × Interval on the
// monotonic clock, never before. Each tick is armed from that grid rather
// than from the previous tick, so a late tick never shifts the ones after it.
//
// A tick whose handler finds nothing to do may let the timer sleep: no tick
// comes until wake(), which arms it for the next grid instant (never at
// once). Enabled and Interval read the same while it sleeps, and the grid
// goes on: a woken timer ticks in the same phase as if it had never slept.
//
// The ticks are the timer events of a precise Qt timer owned by this object,
// delivered to it directly rather than through a QTimer and its signal: a
// tick is mostly the cost of the code it runs through.
class TTimer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QObject *sender)>;

    explicit TTimer(QObject *owner = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    const Handler &OnTimer() const { return *m_onTimer; }
    void setOnTimer(Handler handler)
    {
        m_onTimer = std::make_shared<const Handler>(std::move(handler));
    }

    // No tick comes until wake(). Called from a tick's handler, it takes
    // effect when the handler returns.
    void sleep();
    // Arms a sleeping timer for the next instant of its grid; a timer that is
    // awake (armed, or stopped by Enabled or Interval) is left alone.
    void wake();
    bool isSleeping() const { return m_sleeping; }

    bool isTicking() const { return m_timer.isActive(); }

    // The grid, in nanoseconds on the timer's own monotonic clock: now, the
    // start of the running period, the instant of the tick last delivered (or
    // in delivery; the period's start before the first), and the instant of
    // the tick the timer is armed for (-1 while none is armed).
    qint64 clockNs() const { return m_clock.nsecsElapsed(); }
    qint64 periodStartNs() const { return m_periodStartNs; }
    qint64 lastTickNs() const { return m_lastTickNs; }
    qint64 nextTickNs() const { return m_timer.isActive() ? m_nextTickNs : -1; }

    // The Qt timer id of the armed tick (0 while none is armed), so that a
    // watcher of the event loop can tell this timer's events from others.
    int timerId() const { return m_timer.timerId(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void restart();
    void armAfter(qint64 nowNs);

    QBasicTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_periodStartNs = 0;
    qint64 m_lastTickNs = 0;
    qint64 m_nextTickNs = 0;
    int m_interval = 1000;
    bool m_enabled = true;
    bool m_sleeping = false;
    bool m_inHandler = false;
    // Shared, so that a tick holds on to the handler it runs even when the
    // handler replaces it or frees the timer.
    std::shared_ptr<const Handler> m_onTimer = std::make_shared<const Handler>();
};
