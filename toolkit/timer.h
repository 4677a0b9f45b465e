#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A message-based timer. It is enabled with an interval of 1000 ms from
// creation and ticks through the event loop; writing the interval it already
// has leaves a running timer alone, any other interval restarts its period.
// An interval of 0 or a disabled timer does not tick.
class TTimer : public QObject
{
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

private:
    void restart();
    void tick();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = true;
    Handler m_onTimer;
};
