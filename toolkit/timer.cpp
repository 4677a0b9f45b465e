#include "toolkit/timer.h"

#include "toolkit/exception.h"

#include <QTimerEvent>

TTimer::TTimer(QObject *owner)
    : QObject(owner)
{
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
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval, Qt::PreciseTimer, this);
}

void TTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_onTimer)
        RunGuarded([this] { m_onTimer(this); });
}
