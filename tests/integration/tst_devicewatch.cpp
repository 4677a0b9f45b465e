#include "app/serial/devicewatch.h"

#include "ptyboard.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Counts the activations of every socket notifier that has no parent: the
// watch's own (a QSerialPort's notifiers are its children).
class WatchActivations : public QObject {
public:
    WatchActivations() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct && qobject_cast<QSocketNotifier *>(watched)
            && watched->parent() == nullptr)
            ++count;
        return false;
    }
};

} // namespace

class tst_DeviceWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bytesDoNotWakeTheWatch();
    void hangUpIsToldOnceFromTheEventLoop_data();
    void hangUpIsToldOnceFromTheEventLoop();
};

void tst_DeviceWatch::bytesDoNotWakeTheWatch()
{
    PtyBoard board;
    const int device = board.duplicatePanelEnd();
    QVERIFY(device >= 0);
    DeviceWatch watch;
    watch.watch(device);
    WatchActivations activations;
    // Nobody reads the bytes, as while QSerialPort has stopped reading: the
    // device stays readable for every turn of the event loop.
    for (int i = 0; i < 20; ++i) {
        board.send("1");
        QTest::qWait(5);
    }
    QCOMPARE(activations.count, 0);
    QVERIFY(!watch.watchedHasHungUp());
    ::close(device);
}

void tst_DeviceWatch::hangUpIsToldOnceFromTheEventLoop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the far side closed") << u"close"_s;
    QTest::newRow("the line hung up") << u"hang up"_s;
}

void tst_DeviceWatch::hangUpIsToldOnceFromTheEventLoop()
{
    QFETCH(QString, how);
    if (how == u"hang up" && ::geteuid() != 0)
        QSKIP("hanging up a pseudo-terminal (TIOCVHANGUP) needs root");
    PtyBoard board;
    const int device = board.duplicatePanelEnd();
    DeviceWatch watch;
    watch.watch(device);
    int told = 0;
    // Whoever hears it stops the watch, which frees the watch's notifier.
    connect(&watch, &DeviceWatch::hungUp, this, [&] {
        ++told;
        watch.stop();
    });
    if (how == u"close")
        board.vanish();
    else
        QVERIFY(board.hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(told, 1, 2000);
    QTest::qWait(50);
    QCOMPARE(told, 1);
    ::close(device);
}

QTEST_GUILESS_MAIN(tst_DeviceWatch)
#include "tst_devicewatch.moc"
