/*
 * Watches a label, a radio group and a LED through QSignalSpy, and checks both how many signals
 * come and the value they carry. The label and the group are filled before the spy is attached, so
 * their first contents are not counted.
 */
#include "controls/LED/led.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// What a watcher of the window (the session bus, a screen reader) learns
// from the controls: one signal for each change a user could see, none for a
// write that changes nothing.
class tst_ChangeSignals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelTellsOfNewCaptionsOnly();
    void radioGroupTellsOfEverySelection();
    void ledTellsOfWrittenAndOwnChanges();
};

void tst_ChangeSignals::labelTellsOfNewCaptionsOnly()
{
    QWidget parent;
    TLabel label(&parent);
    label.setCaption(u"Relay1 Off"_s);
    QSignalSpy changes(&label, &TLabel::captionChanged);
    QVERIFY(changes.isValid());
    label.setCaption(u"Relay1 Off"_s);
    QCOMPARE(changes.count(), 0);
    label.setCaption(u"Relay1 On"_s);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toString(), u"Relay1 On"_s);
}

void tst_ChangeSignals::radioGroupTellsOfEverySelection()
{
    QWidget parent;
    TRadioGroup group(&parent);
    group.setItems({ u"None"_s, u"Com1"_s, u"Com2"_s });
    QSignalSpy changes(&group, &TRadioGroup::itemIndexChanged);
    QVERIFY(changes.isValid());

    group.setItemIndex(1);
    // Selecting the same item again must stay silent. A click on a button tells through the same
    // signal as a write, and -1, no selection, is told as well: 1, 2, -1.
    group.setItemIndex(1);
    group.button(2)->click();
    group.setItemIndex(-1);
    QList<int> seen;
    for (const QList<QVariant> &change : std::as_const(changes))
        seen << change.at(0).toInt();
    QCOMPARE(seen, (QList<int> { 1, 2, -1 }));
}

void tst_ChangeSignals::ledTellsOfWrittenAndOwnChanges()
{
    TLED led;
    QSignalSpy changes(&led, &TLED::ledOnChanged);
    QVERIFY(changes.isValid());
    // A new LED is off already, so this write changes nothing.
    led.setLEDOn(false);
    QCOMPARE(changes.count(), 0);
    led.setLEDOn(true);
    led.setToggleOnClick(true);
    // Gives the LED a known size, so that the click at (10, 10) hits its middle.
    led.resize(20, 20);
    QTest::mouseClick(&led, Qt::LeftButton, {}, QPoint(10, 10));
    // One signal for the write to on, one for the click that toggles it off again.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

QTEST_MAIN(tst_ChangeSignals)
#include "tst_changesignals.moc"
