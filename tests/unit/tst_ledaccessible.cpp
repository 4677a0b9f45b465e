/*
 * Checks how an LED presents itself to assistive technology: as a check box whose checked state
 * follows the lamp, with a toggle action on offer only while a press may switch it. Each test
 * builds a fresh Placed, sets the lamp through its setters, then reads or drives it through the
 * accessible interface taken from that object. The handler calls collected in placed.changes show
 * whether an action reached the LED's change notification.
 */
#include "controls/LED/led.h"
#include "unit/placedled.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

class tst_LEDAccessible : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsAsACheckBoxNamedByItsOwner_data();
    void readsAsACheckBoxNamedByItsOwner();
    void toggleActionOnlyWithToggleOnClick_data();
    void toggleActionOnlyWithToggleOnClick();
    void takesNoFocus();
};

void tst_LEDAccessible::init()
{
    // The negative lookahead exempts messages that mention propagateSizeHints; other warnings fail
    // the test. Qt Test drops the pattern when a test function ends, so init() sets it again.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

void tst_LEDAccessible::readsAsACheckBoxNamedByItsOwner_data()
{
    QTest::addColumn<bool>("ledOn");
    QTest::addColumn<bool>("toggleOnClick");
    QTest::newRow("unlit lamp") << false << false;
    QTest::newRow("lit lamp") << true << false;
    QTest::newRow("unlit lamp that toggles on a press") << false << true;
    QTest::newRow("lit lamp that toggles on a press") << true << true;
}

void tst_LEDAccessible::readsAsACheckBoxNamedByItsOwner()
{
    QFETCH(bool, ledOn);
    QFETCH(bool, toggleOnClick);
    Placed placed;
    placed.led->setLEDOn(ledOn);
    placed.led->setToggleOnClick(toggleOnClick);
    QAccessibleInterface *iface = placed.iface();
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), u"Input2"_s);
    const QAccessible::State state = iface->state();
    QVERIFY(state.checkable);
    // The state flags are one-bit fields; the cast gives QCOMPARE the same type on both sides.
    QCOMPARE(bool(state.checked), ledOn);
    // A lamp the user cannot switch is read-only.
    QCOMPARE(bool(state.readOnly), !toggleOnClick);
}

void tst_LEDAccessible::toggleActionOnlyWithToggleOnClick_data()
{
    QTest::addColumn<bool>("toggleOnClick");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("ledOnAfterToggle");
    QTest::addColumn<int>("onChangeCalls");
    QTest::newRow("toggles on a press: the action lights it and fires OnChange")
        << true << QStringList { QAccessibleActionInterface::toggleAction() } << true << 1;
    QTest::newRow("read-only lamp: no action, and asking for one changes nothing")
        << false << QStringList {} << false << 0;
}

void tst_LEDAccessible::toggleActionOnlyWithToggleOnClick()
{
    QFETCH(bool, toggleOnClick);
    QFETCH(QStringList, actions);
    QFETCH(bool, ledOnAfterToggle);
    QFETCH(int, onChangeCalls);
    Placed placed;
    placed.led->setToggleOnClick(toggleOnClick);
    QAccessibleActionInterface *action = placed.iface()->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), actions);

    // Called even when the name list is empty: the read-only row expects the lamp to stay unlit
    // and the handler to stay silent.
    action->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(placed.led->LEDOn(), ledOnAfterToggle);
    QCOMPARE(int(placed.changes.size()), onChangeCalls);
    // front() needs an element; the size check above has already left the function if the handler
    // did not run.
    if (onChangeCalls > 0) {
        QCOMPARE(placed.changes.front().first, placed.led);
        QCOMPARE(placed.changes.front().second, true);
    }
}

void tst_LEDAccessible::takesNoFocus()
{
    Placed placed;
    placed.led->setToggleOnClick(true);
    QAccessibleInterface *iface = placed.iface();
    QVERIFY(!iface->state().focusable);
    QVERIFY(!iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::setFocusAction()));
    // With ToggleOnClick set this really switches the lamp, so the focus check below covers a
    // completed toggle.
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!placed.led->hasFocus());
}

QTEST_MAIN(tst_LEDAccessible)
#include "tst_ledaccessible.moc"
