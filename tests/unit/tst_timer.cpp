/*
 * Checks TTimer against its own clock. Ticks are armed for instants on a grid, the period's start
 * plus whole multiples of the interval, and a late tick skips instants instead of shifting the
 * grid. sleep stops the ticking but leaves Enabled and Interval alone; wake takes up the same
 * grid, while a new interval, or disabling and enabling, starts a new period. Handlers may do all
 * this to the timer that is calling them. Ticks come through the event loop, so the tests wait
 * with calls that run it.
 */
#include "toolkit/timer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimerEvent>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A millisecond in the nanoseconds that the timer's instants use. It is 64 bits wide because an
// interval of 3000 ms, 3,000,000,000 ns, no longer fits in a 32-bit int.
constexpr qint64 ms = 1000 * 1000;

// Where each tick was on the grid, and when it came.
struct Tick {
    qint64 instant; // the grid instant it was armed for
    qint64 deliveredAt; // the timer's clock when its handler ran
};

} // namespace

class tst_Timer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsToEnabledThousandMilliseconds();
    void rewritingSameIntervalKeepsPeriod();
    void newIntervalRestartsPeriod();
    void zeroIntervalOrDisabledDoesNotTick();
    void ticksKeepToTheGridAfterALateTick();
    void sleepingTimerDoesNotTick_data();
    void sleepingTimerDoesNotTick();
    void wakeArmsTheNextGridInstantOnce();
    void sleepKeepsEnabledAndInterval_data();
    void sleepKeepsEnabledAndInterval();
    void wakeWithinTheHandlerKeepsTicking();
    void earlyTimerEventWaitsOnTheEventLoop();
    void handlerMayStopRestartOrFreeItsTimer_data();
    void handlerMayStopRestartOrFreeItsTimer();
};

void tst_Timer::defaultsToEnabledThousandMilliseconds()
{
    TTimer timer;
    QCOMPARE(timer.Interval(), 1000);
    QVERIFY(timer.Enabled());
    QVERIFY(timer.isTicking());
    QVERIFY(!timer.isSleeping());
    // The first tick is due one whole interval after the start, not at once.
    QCOMPARE(timer.nextTickNs() - timer.periodStartNs(), 1000 * ms);
}

void tst_Timer::rewritingSameIntervalKeepsPeriod()
{
    TTimer timer;
    timer.setInterval(200);
    // Read after the change from 1000 to 200, which starts a new period; from here on the start
    // must stay put.
    const qint64 start = timer.periodStartNs();
    int ticks = 0;
    timer.setOnTimer([&](QObject *sender) {
        QCOMPARE(sender, &timer);
        ++ticks;
    });
    // Rewriting 200 every 50 ms leaves the armed tick where it was.
    for (int i = 0; i < 3; ++i) {
        // Three waits of 50 ms come to 150 ms, short of the tick due at 200 ms, so the armed
        // instant is still the first one.
        QTest::qWait(50);
        timer.setInterval(200);
        QCOMPARE(timer.periodStartNs(), start);
        QCOMPARE(timer.nextTickNs(), start + 200 * ms);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 2000);
    // lastTickNs is the instant the tick was armed for, not when it arrived, so it can be compared
    // exactly.
    QCOMPARE(timer.lastTickNs(), start + 200 * ms);
}

void tst_Timer::newIntervalRestartsPeriod()
{
    TTimer timer;
    const qint64 created = timer.periodStartNs();
    int ticks = 0;
    timer.setOnTimer([&](QObject *) { ++ticks; });
    // Lets the clock move on, so that a restarted period has a later start than the one noted at
    // creation.
    QTest::qWait(20);
    timer.setInterval(10);
    QVERIFY(timer.periodStartNs() > created);
    QCOMPARE(timer.nextTickNs() - timer.periodStartNs(), 10 * ms);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
}

void tst_Timer::zeroIntervalOrDisabledDoesNotTick()
{
    TTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](QObject *) { ++ticks; });
    // Interval 0 stops the ticking without a call to setEnabled; below, setEnabled(false) stops it
    // with an interval that would tick.
    timer.setInterval(0);
    QVERIFY(!timer.isTicking());
    timer.setInterval(10);
    timer.setEnabled(false);
    QVERIFY(!timer.isTicking());
    // Six periods of 10 ms, in which a timer still armed would have ticked.
    QTest::qWait(60);
    QCOMPARE(ticks, 0);
    timer.setEnabled(true);
    QTRY_VERIFY(ticks > 0);
}

void tst_Timer::ticksKeepToTheGridAfterALateTick()
{
    TTimer timer;
    timer.setInterval(10);
    std::vector<Tick> ticks;
    qint64 lateTickEnded = 0;
    timer.setOnTimer([&](QObject *) {
        // Noted before the handler sleeps, so that deliveredAt is the time the tick came.
        ticks.push_back({ timer.lastTickNs(), timer.clockNs() });
        if (ticks.size() == 3) {
            // A handler that overruns two and a half periods.
            QThread::msleep(25);
            lateTickEnded = timer.clockNs();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 8, 5000);
    const qint64 start = timer.periodStartNs();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The start is read after the ticks, which works because ticking, even late, does not move
        // it.
        QCOMPARE((ticks[i].instant - start) % (10 * ms), qint64(0));
        // A tick may come late but not early.
        QVERIFY2(ticks[i].deliveredAt >= ticks[i].instant, "a tick came before its instant");
        if (i > 0)
            QVERIFY(ticks[i].instant > ticks[i - 1].instant);
    }
    // The instants the overrun covered are skipped, not made up afterwards;
    // the phase stays (checked above for every tick).
    QVERIFY(ticks[3].instant > lateTickEnded);
    // If the third tick was armed for t, its handler was still busy at t + 25 ms at the earliest.
    // The instants t + 10 and t + 20 have then passed, and the first one ahead is t + 30.
    QVERIFY(ticks[3].instant - ticks[2].instant >= 30 * ms);
}

void tst_Timer::sleepingTimerDoesNotTick_data()
{
    QTest::addColumn<bool>("newIntervalFirst");
    QTest::newRow("a tick that sleeps") << false;
    QTest::newRow("a first tick that moves to 10 ms, then sleeps") << true;
}

void tst_Timer::sleepingTimerDoesNotTick()
{
    QFETCH(bool, newIntervalFirst);
    TTimer timer;
    // Starting at 50, the handler's setInterval(10) is a real change that starts a new period, and
    // the sleep after it must still win. Starting at 10, it is a rewrite that changes nothing.
    timer.setInterval(newIntervalFirst ? 50 : 10);
    int ticks = 0;
    timer.setOnTimer([&](QObject *) {
        ++ticks;
        timer.setInterval(10);
        timer.sleep();
    });
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 2000);
    QVERIFY(timer.isSleeping());
    QVERIFY(!timer.isTicking());
    // -1 says that no tick is armed.
    QCOMPARE(timer.nextTickNs(), qint64(-1));
    QCOMPARE(timer.Interval(), 10);
    // Ten periods later it still has not ticked again.
    QTest::qWait(100);
    QCOMPARE(ticks, 1);
}

void tst_Timer::wakeArmsTheNextGridInstantOnce()
{
    TTimer timer;
    timer.setInterval(10);
    std::vector<Tick> ticks;
    timer.setOnTimer([&](QObject *) {
        ticks.push_back({ timer.lastTickNs(), timer.clockNs() });
        // Each tick puts the timer to sleep, so a further tick can only come from a wake.
        timer.sleep();
    });
    QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), std::size_t(1), 2000);
    // 37 is no multiple of 10, so a wake that began a new period from now would be likely to miss
    // the old grid and fail the check below.
    QTest::qWait(37);
    const qint64 start = timer.periodStartNs();
    // The clock is read on both sides of wake, as the moment wake itself uses is not known. The
    // armed instant must lie after the first reading and at most one period after the second.
    const qint64 beforeWake = timer.clockNs();
    timer.wake();
    const qint64 afterWake = timer.clockNs();
    const qint64 armed = timer.nextTickNs();
    const int armedId = timer.timerId();
    // The next instant of the same grid: after the wake, and not a later one.
    QCOMPARE((armed - start) % (10 * ms), qint64(0));
    QVERIFY(armed > beforeWake);
    QVERIFY(armed <= afterWake + 10 * ms);
    // Waking an armed timer again changes nothing.
    timer.wake();
    timer.wake();
    QCOMPARE(timer.nextTickNs(), armed);
    QCOMPARE(timer.timerId(), armedId);
    QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), std::size_t(2), 2000);
    QCOMPARE(ticks[1].instant, armed);
    QVERIFY2(ticks[1].deliveredAt >= armed, "the woken tick came before its instant");
    // Five more periods show that three calls to wake gave one tick, not three.
    QTest::qWait(50);
    QCOMPARE(ticks.size(), std::size_t(2));
}

void tst_Timer::sleepKeepsEnabledAndInterval_data()
{
    // What is written to the sleeping timer, as words the test matches; a row may name two steps.
    QTest::addColumn<QString>("thenWrite");
    QTest::addColumn<bool>("ticksAgain");
    QTest::newRow("the same interval: still asleep") << u"interval 10"_s << false;
    QTest::newRow("a new interval: a new period") << u"interval 20"_s << true;
    QTest::newRow("disabled, then enabled: a new period") << u"disable enable"_s << true;
    QTest::newRow("disabled, then woken: nothing") << u"disable wake"_s << false;
}

void tst_Timer::sleepKeepsEnabledAndInterval()
{
    QFETCH(QString, thenWrite);
    QFETCH(bool, ticksAgain);
    TTimer timer;
    timer.setInterval(10);
    int ticks = 0;
    timer.setOnTimer([&](QObject *) {
        ++ticks;
        timer.sleep();
    });
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 2000);
    QCOMPARE(timer.Interval(), 10);
    QVERIFY(timer.Enabled());
    if (thenWrite == u"interval 10")
        timer.setInterval(10);
    else if (thenWrite == u"interval 20")
        timer.setInterval(20);
    // Separate ifs, not a chain, so that one row can match two: "disable enable" takes this one
    // and the next, "disable wake" this one and the last.
    if (thenWrite.startsWith(u"disable"))
        timer.setEnabled(false);
    if (thenWrite.endsWith(u"enable"))
        timer.setEnabled(true);
    if (thenWrite.endsWith(u"wake"))
        timer.wake();
    QCOMPARE(timer.isTicking(), ticksAgain);
    QTest::qWait(60);
    // The handler sleeps at every tick, so a timer that runs again adds just one: 2 in all,
    // however long the wait.
    QCOMPARE(ticks, ticksAgain ? 2 : 1);
}

void tst_Timer::wakeWithinTheHandlerKeepsTicking()
{
    TTimer timer;
    timer.setInterval(10);
    int ticks = 0;
    timer.setOnTimer([&](QObject *) {
        ++ticks;
        timer.sleep();
        // Something arrived while the tick was deciding to sleep.
        timer.wake();
    });
    // Had the sleep outlasted the wake, the count would have stopped at 1.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
    QVERIFY(!timer.isSleeping());
}

void tst_Timer::earlyTimerEventWaitsOnTheEventLoop()
{
    // A timer event seconds before its instant, as a clock that steps would
    // bring: the tick waits for its instant on the event loop, not by
    // holding the thread.
    TTimer timer;
    // Long enough that the real tick is still far off when the checks below run.
    timer.setInterval(3000);
    int ticks = 0;
    timer.setOnTimer([&](QObject *) { ++ticks; });
    const qint64 armedFor = timer.nextTickNs();
    // Carries the timer's current id, as the event for the armed tick would.
    QTimerEvent early(timer.timerId());
    // Delivers the event within this call, so a handler run too early would already show in ticks
    // on the next line.
    QCoreApplication::sendEvent(&timer, &early);
    QCOMPARE(ticks, 0);
    QVERIFY(timer.isTicking());
    QCOMPARE(timer.nextTickNs(), armedFor);
    // Fails if sendEvent came back only after waiting for the instant, that is, if the thread was
    // held.
    QVERIFY(timer.clockNs() < armedFor);
}

void tst_Timer::handlerMayStopRestartOrFreeItsTimer_data()
{
    // What the first tick's handler does to its own timer, and how many
    // ticks come in all while several periods of either interval pass.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ticksOn");
    // The Interval() expected at the end; it is not read in the row that frees the timer.
    QTest::addColumn<int>("interval");
    QTest::newRow("disables it") << u"disable"_s << false << 10;
    QTest::newRow("sets interval 0") << u"interval 0"_s << false << 0;
    QTest::newRow("sets a new interval") << u"interval 7"_s << true << 7;
    QTest::newRow("disables and enables it") << u"disable, enable"_s << true << 10;
    QTest::newRow("frees it") << u"free"_s << false << 0;
}

void tst_Timer::handlerMayStopRestartOrFreeItsTimer()
{
    QFETCH(QString, action);
    QFETCH(bool, ticksOn);
    QFETCH(int, interval);
    auto owned = std::make_unique<TTimer>();
    // Becomes null when the timer is destroyed, so the test can ask afterwards without touching
    // freed memory.
    QPointer<TTimer> timer = owned.get();
    timer->setInterval(10);
    int ticks = 0;
    timer->setOnTimer([&](QObject *) {
        // Only the first tick acts; later ones are just counted.
        if (++ticks > 1)
            return;
        // Steps run in the order written. "free" has to be the last, since the others go through
        // timer, which is null by then. For "interval 7" the first 9 characters are cut off and 7
        // is left.
        for (const QString &step : action.split(u", "_s)) {
            if (step == u"free")
                owned.reset();
            else if (step == u"disable")
                timer->setEnabled(false);
            else if (step == u"enable")
                timer->setEnabled(true);
            else
                timer->setInterval(step.mid(u"interval "_s.size()).toInt());
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 2000);
    // Six periods of 10 ms or eight of 7 ms, room for a second tick wherever ticking goes on.
    QTest::qWait(60);
    QCOMPARE(ticks > 1, ticksOn);
    QCOMPARE(timer.isNull(), action == u"free");
    if (!timer)
        return;
    QCOMPARE(timer->Interval(), interval);
    QCOMPARE(timer->isTicking(), ticksOn);
}

QTEST_GUILESS_MAIN(tst_Timer)
#include "tst_timer.moc"
