#pragma once

#include "toolkit/application.h"

#include <QtGlobal>

class TForm1;

// Waits for Timer1's first tick, which comes a second after the window was
// made and sets the 10 ms poll.
void AwaitPolling(const TForm1 &form);

// The panel's application object, watching the main window's poll timer:
// it counts Timer1's ticks and, around each one, what the serial control had
// waiting before and after, which is what that tick consumed. Only the
// benchmarks use it.
class BenchApplication : public TApplication {
    Q_OBJECT

public:
    using TApplication::TApplication;

    // Starts counting the ticks of this window's Timer1.
    void watch(TForm1 *form);

    // Wakes Timer1 after every tick, so that it never sleeps: the poll of
    // old, every 10 ms on the same grid, for side-by-side figures.
    void setFreeRunning(bool freeRunning) { m_freeRunning = freeRunning; }

    qint64 ticks() const { return m_ticks; }
    qint64 framesRead() const { return m_framesRead; }
    qint64 bytesRead() const { return m_bytesRead; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool isPollTimer(QObject *receiver, QEvent *event) const;

    TForm1 *m_form = nullptr;
    bool m_freeRunning = false;
    qint64 m_ticks = 0;
    qint64 m_framesRead = 0;
    qint64 m_bytesRead = 0;
};
