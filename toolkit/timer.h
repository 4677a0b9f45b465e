#pragma once

#include <QBasicTimer>
#include <QObject>

#include <functional>

// A message-based timer. It is enabled with an interval of 1000 ms from
// creation and ticks through the event loop; writing the interval it already
// has leaves a running timer alone, any other interval restarts its period.
// An interval of 0 or a disabled timer does not tick.
//
// The ticks are the timer events of a precise Qt timer owned by this object,
// delivered to it directly rather than through a QTimer and its signal: an
// idle 10 ms poll is mostly the cost of the code it runs through.
class TTimer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QObject *sender)>;

    explicit TTimer(QObject *owner = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    void setOnTimer(Handler handler) { m_onTimer = std::move(handler); }

    bool isTicking() const { return m_timer.isActive(); }

    // The Qt timer id of the running period (0 while not ticking), so that a
    // watcher of the event loop can tell this timer's events from others.
    int timerId() const { return m_timer.timerId(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void restart();

    QBasicTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = true;
    Handler m_onTimer;
};
