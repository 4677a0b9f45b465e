#include "benchapplication.h"

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>

#include <limits>

void ConnectAndAwaitPolling(TForm1 &form, const PtyBoard &board)
{
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    form.show();
    form.PortOpen(1, u"Com1"_qs);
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
    // TTimer keeps its QTimer to itself. The panel's only precise timer that
    // runs at the poll interval is Timer1's (the LEDs' blink timers stay
    // stopped at interval 0).
    if (!m_form || event->type() != QEvent::Timer)
        return false;
    const auto *timer = qobject_cast<const QTimer *>(receiver);
    return timer && timer->timerType() == Qt::PreciseTimer
        && timer->timerId() == static_cast<QTimerEvent *>(event)->timerId()
        && timer->interval() == m_form->Timer1->Interval();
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
    return handled;
}
