#include "controls/LED/led.h"
#include "unit/placedled.h"

#include "accessibilitysession.h"
#include "accessibleevents.h"
#include "xsession.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum class Change { WriteOn, WriteOff, LeftPress, RightPress, ToggleAction };

void apply(Placed &placed, Change change)
{
    switch (change) {
    case Change::WriteOn:
        placed.led->setLEDOn(true);
        break;
    case Change::WriteOff:
        placed.led->setLEDOn(false);
        break;
    case Change::LeftPress:
        QTest::mousePress(placed.led, Qt::LeftButton, {}, QPoint(7, 7));
        break;
    case Change::RightPress:
        QTest::mousePress(placed.led, Qt::RightButton, {}, QPoint(7, 7));
        break;
    case Change::ToggleAction:
        placed.iface()->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Change)

// The LED's state changes as Qt hands them to the platform's accessibility
// bridge. Qt sends accessibility events only while a screen reader listens,
// and its offscreen platform has no bridge at all: so this test runs its
// window on X11 (a private Xvfb) with the desktop's accessibility bus
// switched on, and takes the events in place of the bridge.
class tst_LEDAccessibleEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void everyChangeOfLEDOnIsAnnounced_data();
    void everyChangeOfLEDOnIsAnnounced();
    void blinkTicksAreAnnounced();
};

void tst_LEDAccessibleEvents::initTestCase()
{
    // Qt's bridge switches itself on once it has reached the bus.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 15000);
}

void tst_LEDAccessibleEvents::init()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s));
}

void tst_LEDAccessibleEvents::everyChangeOfLEDOnIsAnnounced_data()
{
    QTest::addColumn<bool>("ledOn");
    QTest::addColumn<bool>("toggleOnClick");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QList<bool>>("announced"); // checked, as each event finds it

    QTest::newRow("LEDOn written True on an unlit lamp")
        << false << false << Change::WriteOn << QList<bool> { true };
    QTest::newRow("LEDOn written False on a lit lamp")
        << true << false << Change::WriteOff << QList<bool> { false };
    QTest::newRow("LEDOn written True again: nothing changes")
        << true << false << Change::WriteOn << QList<bool> {};
    QTest::newRow("toggling left press on an unlit lamp")
        << false << true << Change::LeftPress << QList<bool> { true };
    QTest::newRow("toggling left press on a lit lamp")
        << true << true << Change::LeftPress << QList<bool> { false };
    QTest::newRow("left press without ToggleOnClick: nothing changes")
        << false << false << Change::LeftPress << QList<bool> {};
    QTest::newRow("right press: nothing changes")
        << false << true << Change::RightPress << QList<bool> {};
    QTest::newRow("Toggle action on an unlit lamp")
        << false << true << Change::ToggleAction << QList<bool> { true };
}

void tst_LEDAccessibleEvents::everyChangeOfLEDOnIsAnnounced()
{
    QFETCH(bool, ledOn);
    QFETCH(bool, toggleOnClick);
    QFETCH(Change, change);
    QFETCH(QList<bool>, announced);
    Placed placed;
    placed.led->setLEDOn(ledOn);
    placed.led->setToggleOnClick(toggleOnClick);

    AccessibleEventRecorder events;
    apply(placed, change);
    QList<bool> checkedThen;
    for (const AccessibleEventRecorder::Record &record :
        events.of(placed.led, QAccessible::StateChanged)) {
        QVERIFY(record.changed.checked);
        checkedThen.append(record.checkedThen);
    }
    QCOMPARE(checkedThen, announced);
}

void tst_LEDAccessibleEvents::blinkTicksAreAnnounced()
{
    Placed placed;
    AccessibleEventRecorder events;
    placed.led->setLEDInterval(10);
    QTRY_VERIFY(events.of(placed.led, QAccessible::StateChanged).size() >= 3);
    placed.led->setLEDInterval(0);
    const QList<AccessibleEventRecorder::Record> records
        = events.of(placed.led, QAccessible::StateChanged);
    // Lit, unlit, lit: each tick flips the lamp and says so.
    QCOMPARE(records.at(0).checkedThen, true);
    QCOMPARE(records.at(1).checkedThen, false);
    QCOMPARE(records.at(2).checkedThen, true);
    QCOMPARE(qsizetype(placed.changes.size()), records.size());
}

int main(int argc, char **argv)
{
    // The X server and the accessibility bus come before the application,
    // whose bridge looks for the bus only at start-up.
    std::unique_ptr<XSession> x;
    std::unique_ptr<AccessibilitySession> access;
    {
        QCoreApplication starter(argc, argv);
        x = std::make_unique<XSession>();
        if (!x->isValid())
            qFatal("Xvfb or its session bus did not start");
        access = std::make_unique<AccessibilitySession>(x->environment());
        if (!access->isValid())
            qFatal("%s", qPrintable(access->errorString()));
    }
    const QProcessEnvironment environment = access->environment(x->environment());
    for (const QString &name :
        { u"DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"DBUS_SESSION_BUS_ADDRESS"_s })
        qputenv(name.toLatin1().constData(), environment.value(name).toLocal8Bit());
    int status = 0;
    {
        QApplication app(argc, argv);
        tst_LEDAccessibleEvents test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_ledaccessibleevents.moc"
