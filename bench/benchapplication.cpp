#include "benchapplication.h"

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "toolkit/timer.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <limits>

void AwaitPolling(const TForm1 &form)
{
    while (form.Timer1->Interval() != 10)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BenchApplication::watch(TForm1 *form)
{
    m_form = form;
    m_ticks = m_framesRead = m_bytesRead = 0;
}

bool BenchApplication::isPollTimer(QObject *receiver, QEvent *event) const
{
    // Timer1 receives its own timer events; other timers of the window (the
    // LEDs' blink timers) are objects of their own.
    if (!m_form || event->type() != QEvent::Timer || receiver != m_form->Timer1)
        return false;
    return static_cast<QTimerEvent *>(event)->timerId() == m_form->Timer1->timerId();
}

bool BenchApplication::notify(QObject *receiver, QEvent *event)
{
    if (!isPollTimer(receiver, event))
        return TApplication::notify(receiver, event);
    const qint64 before = m_form->MSComm1->InBufferCount();
    const bool handled = TApplication::notify(receiver, event);
    const qint64 after = m_form->MSComm1->InBufferCount();
    ++m_ticks;
    // InBufferCount is a short: past 32767 waiting bytes it stays at 32767,
    // and a tick then reads one whole frame.
    const qint64 read = before == std::numeric_limits<short>::max()
        ? qMin<qint64>(before, m_form->MSComm1->InputLen())
        : before - after;
    if (read > 0) {
        ++m_framesRead;
        m_bytesRead += read;
    }
    if (m_freeRunning)
        m_form->Timer1->wake();
    return handled;
}
