#include "toolkit/timer.h"

#include <QElapsedTimer>
#include <QTest>

class tst_Timer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsToEnabledThousandMilliseconds();
    void rewritingSameIntervalKeepsPeriod();
    void newIntervalRestartsPeriod();
    void zeroIntervalOrDisabledDoesNotTick();
};

void tst_Timer::defaultsToEnabledThousandMilliseconds()
{
    TTimer timer;
    QCOMPARE(timer.Interval(), 1000);
    QVERIFY(timer.Enabled());
    QVERIFY(timer.isTicking());
}

void tst_Timer::rewritingSameIntervalKeepsPeriod()
{
    TTimer timer;
    timer.setInterval(200);
    int ticks = 0;
    timer.setOnTimer([&](QObject *sender) {
        QCOMPARE(sender, &timer);
        ++ticks;
    });
    QElapsedTimer clock;
    clock.start();
    // Rewriting 200 every 50 ms must not push the first tick back.
    while (ticks == 0 && clock.elapsed() < 2000) {
        QTest::qWait(50);
        timer.setInterval(200);
    }
    QCOMPARE(ticks, 1);
    QVERIFY2(clock.elapsed() < 600, "the rewrite restarted the period");
}

void tst_Timer::newIntervalRestartsPeriod()
{
    TTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](QObject *) { ++ticks; });
    timer.setInterval(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 500);
}

void tst_Timer::zeroIntervalOrDisabledDoesNotTick()
{
    TTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](QObject *) { ++ticks; });
    timer.setInterval(0);
    QVERIFY(!timer.isTicking());
    timer.setInterval(10);
    timer.setEnabled(false);
    QVERIFY(!timer.isTicking());
    QTest::qWait(60);
    QCOMPARE(ticks, 0);
    timer.setEnabled(true);
    QTRY_VERIFY(ticks > 0);
}

QTEST_GUILESS_MAIN(tst_Timer)
#include "tst_timer.moc"
