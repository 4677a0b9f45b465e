/*
 * Drives TLED widgets through their setters, blink timer, handlers and window mouse events, and
 * checks what is painted, when it is painted and what is reported. Tests that need a visible LED
 * build a Placed, which shows it in a window, lets the first paints pass and then zeroes the paint
 * count, so that later paints are due to the test. Property, write() and read() let one data table
 * run the same check over many setters. Two kinds of redraw are told apart: a paint before the
 * setter returns, and one that comes after events are processed.
 */
#include "controls/LED/led.h"

#include "toolkit/timer.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The watched widget becomes the parent, so a counter made with new is freed along with it. A
    // counter on the stack must be declared after its widget, so that it is destroyed first and
    // has left the widget's children by then.
    explicit PaintCounter(QWidget *watched)
        : QObject(watched)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event travel on to the widget; true would swallow the paint and nothing
        // would be drawn.
        return false;
    }
};

// A shown window holding one fresh LED, with its paints and its change
// events recorded.
struct Placed {
    // The change handler captures this, so a Placed has to stay where it was built. The raw
    // pointers need no delete: host owns led as its child, and led owns paints.
    Placed()
    {
        host.resize(60, 40);
        led = new TLED(&host);
        led->move(10, 10);
        paints = new PaintCounter(led);
        led->setOnChange(
            [this](QObject *sender, bool isOn) { changes.emplace_back(sender, isOn); });
        host.show();
        // qFatal ends the whole run. QVERIFY would merely return from the constructor, and the
        // test would carry on with a window that may not get its paints.
        if (!QTest::qWaitForWindowExposed(&host))
            qFatal("window not exposed");
        // Showing the window causes paints of its own. They must be over before the count is
        // zeroed, or they would be taken for paints the test caused.
        settle();
        paints->count = 0;
    }

    static void settle()
    {
        // Handling one event can post another, such as a repaint, so a single pass might leave
        // work behind.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A new LED is 15 x 15 pixels, so (7, 7) is its middle. This reads the LED's own image and
    // does not cause a paint.
    QRgb centre() const { return led->surface().pixel(7, 7); }

    QWidget host;
    TLED *led = nullptr;
    PaintCounter *paints = nullptr;
    std::vector<std::pair<QObject *, bool>> changes;
};

// Lets a data row name the setter it tests. A new enumerator needs a case in both write() and
// read().
enum class Property {
    LEDOn,
    ToggleOnClick,
    Transparent,
    LEDType,
    BevelOuter,
    BevelInner,
    BevelWidth,
    LEDBkGndCol,
    LEDOnCol,
    LEDOffCol,
    LEDBorderCol,
    LEDInterval
};

// Values of different types travel as one quint32: flags are true for anything but 0, while enums
// and widths are cast, so a row must give a number that the target type can hold.
void write(TLED &led, Property property, quint32 value)
{
    switch (property) {
    case Property::LEDOn:
        led.setLEDOn(value != 0);
        break;
    case Property::ToggleOnClick:
        led.setToggleOnClick(value != 0);
        break;
    case Property::Transparent:
        led.setTransparent(value != 0);
        break;
    case Property::LEDType:
        led.setLEDType(TLEDType(value));
        break;
    case Property::BevelOuter:
        led.setBevelOuter(TBevelCut(value));
        break;
    case Property::BevelInner:
        led.setBevelInner(TBevelCut(value));
        break;
    case Property::BevelWidth:
        led.setBevelWidth(TBevelWidth(value));
        break;
    case Property::LEDBkGndCol:
        led.setLEDBkGndCol(value);
        break;
    case Property::LEDOnCol:
        led.setLEDOnCol(value);
        break;
    case Property::LEDOffCol:
        led.setLEDOffCol(value);
        break;
    case Property::LEDBorderCol:
        led.setLEDBorderCol(value);
        break;
    case Property::LEDInterval:
        led.setLEDInterval(value);
        break;
    }
}

quint32 read(const TLED &led, Property property)
{
    switch (property) {
    case Property::LEDOn:
        return led.LEDOn();
    case Property::ToggleOnClick:
        return led.ToggleOnClick();
    case Property::Transparent:
        return led.Transparent();
    case Property::LEDType:
        return led.LEDType();
    case Property::BevelOuter:
        return led.BevelOuter();
    case Property::BevelInner:
        return led.BevelInner();
    case Property::BevelWidth:
        return led.BevelWidth();
    case Property::LEDBkGndCol:
        return led.LEDBkGndCol();
    case Property::LEDOnCol:
        return led.LEDOnCol();
    case Property::LEDOffCol:
        return led.LEDOffCol();
    case Property::LEDBorderCol:
        return led.LEDBorderCol();
    case Property::LEDInterval:
        return led.LEDInterval();
    }
    // No listed property gets here. Having no default case lets the compiler warn when an
    // enumerator is left out of the switch.
    return 0;
}

} // namespace

// The macro specializes a Qt template and so has to stand at global scope, after the anonymous
// namespace has closed.
Q_DECLARE_METATYPE(Property)

class tst_LED : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void newLEDDefaults();
    void writes_data();
    void writes();
    void ledOnWriteShowsNewStateBeforeReturning();
    void bevelInset_data();
    void bevelInset();
    void blinkTimerLifecycle();
    void blinkTickTogglesRedrawsAndReports();
    void destructionFreesBlinkTimer();
    void changeHandlerMayEndOrRestartTheBlinking_data();
    void changeHandlerMayEndOrRestartTheBlinking();
    void presses_data();
    void presses();
    void redrawBeforePlacedIsSkipped();
    void zeroSizeLEDSurvivesRedraws();
};

void tst_LED::init()
{
    // The negative lookahead matches each message that lacks "propagateSizeHints", so other
    // warnings fail the test. Qt Test drops these patterns after each test function, which is why
    // they are set in init(), run before each one, and not once at the start.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

void tst_LED::newLEDDefaults()
{
    TLED led;
    QCOMPARE(led.size(), QSize(15, 15));
    QCOMPARE(led.LEDType(), ltRound);
    QCOMPARE(led.LEDOn(), false);
    QCOMPARE(led.Transparent(), true);
    QCOMPARE(led.BevelOuter(), bvNone);
    QCOMPARE(led.BevelInner(), bvNone);
    QCOMPARE(led.BevelWidth(), TBevelWidth(1));
    QCOMPARE(led.BevelInset(), 0);
    QCOMPARE(led.LEDBkGndCol(), clBtnFace);
    QCOMPARE(led.LEDOnCol(), clRed);
    QCOMPARE(led.LEDOffCol(), clMaroon);
    QCOMPARE(led.LEDBorderCol(), clGray);
    QCOMPARE(led.LEDInterval(), TInterval(0));
    // No timer exists until an interval other than 0 is written.
    QCOMPARE(led.blinkTimer(), nullptr);
    QCOMPARE(led.ToggleOnClick(), false);
    QCOMPARE(led.isBeingCreated(), false);
    QVERIFY(!led.OnChange());
    QCOMPARE(sizeof(TLEDType), size_t(1));
    QCOMPARE(sizeof(TBevelCut), size_t(1));
}

void tst_LED::writes_data()
{
    QTest::addColumn<Property>("property");
    QTest::addColumn<quint32>("before");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("redrawnAtOnce");
    QTest::addColumn<bool>("repaintScheduled");

    using P = Property;
    // Each row writes "before", lets things settle, then writes "value"; equal numbers make a
    // rewrite. Changing LEDOn is the case that paints inside the setter.
    QTest::newRow("LEDOn lit redraws at once") << P::LEDOn << 0u << 1u << true << false;
    QTest::newRow("LEDOn unlit redraws at once") << P::LEDOn << 1u << 0u << true << false;
    QTest::newRow("LEDOn rewritten does nothing") << P::LEDOn << 1u << 1u << false << false;
    QTest::newRow("ToggleOnClick set never repaints")
        << P::ToggleOnClick << 0u << 1u << false << false;
    QTest::newRow("ToggleOnClick cleared never repaints")
        << P::ToggleOnClick << 1u << 0u << false << false;
    QTest::newRow("Transparent cleared schedules") << P::Transparent << 1u << 0u << false << true;
    QTest::newRow("Transparent rewritten does nothing")
        << P::Transparent << 1u << 1u << false << false;
    QTest::newRow("LEDType changed schedules") << P::LEDType << 0u << 3u << false << true;
    QTest::newRow("LEDType rewritten does nothing") << P::LEDType << 2u << 2u << false << false;
    QTest::newRow("BevelOuter changed schedules") << P::BevelOuter << 0u << 2u << false << true;
    QTest::newRow("BevelOuter rewritten does nothing")
        << P::BevelOuter << 1u << 1u << false << false;
    QTest::newRow("BevelInner changed schedules") << P::BevelInner << 0u << 3u << false << true;
    QTest::newRow("BevelInner rewritten does nothing")
        << P::BevelInner << 2u << 2u << false << false;
    QTest::newRow("BevelWidth changed schedules") << P::BevelWidth << 1u << 4u << false << true;
    QTest::newRow("BevelWidth rewritten does nothing")
        << P::BevelWidth << 1u << 1u << false << false;
    QTest::newRow("LEDBkGndCol changed schedules")
        << P::LEDBkGndCol << clBtnFace << clNavy << false << true;
    // Colours differ from the flags, enums and width above: writing the same colour again still
    // schedules a repaint, so their setters must not return early on an equal value.
    QTest::newRow("LEDBkGndCol rewritten still schedules")
        << P::LEDBkGndCol << clBtnFace << clBtnFace << false << true;
    QTest::newRow("LEDOnCol rewritten still schedules")
        << P::LEDOnCol << clRed << clRed << false << true;
    QTest::newRow("LEDOffCol rewritten still schedules")
        << P::LEDOffCol << clMaroon << clMaroon << false << true;
    QTest::newRow("LEDBorderCol rewritten still schedules")
        << P::LEDBorderCol << clGray << clGray << false << true;
    QTest::newRow("LEDBorderCol changed schedules")
        << P::LEDBorderCol << clGray << clBlue << false << true;
    QTest::newRow("LEDInterval started does not repaint")
        << P::LEDInterval << 0u << 500u << false << false;
    QTest::newRow("LEDInterval rewritten does nothing")
        << P::LEDInterval << 0u << 0u << false << false;
}

void tst_LED::writes()
{
    QFETCH(Property, property);
    QFETCH(quint32, before);
    QFETCH(quint32, value);
    QFETCH(bool, redrawnAtOnce);
    QFETCH(bool, repaintScheduled);

    Placed placed;
    write(*placed.led, property, before);
    Placed::settle();
    // Writing the starting value may itself have painted, so the count starts again from zero
    // here.
    placed.paints->count = 0;

    write(*placed.led, property, value);
    // Read before events are processed, so it holds just the paints made inside the setter. A
    // scheduled repaint arrives in settle() and ends up in paintsLater.
    const int paintsDuringWrite = placed.paints->count;
    Placed::settle();
    const int paintsLater = placed.paints->count - paintsDuringWrite;

    QCOMPARE(read(*placed.led, property), value);
    QCOMPARE(paintsDuringWrite, redrawnAtOnce ? 1 : 0);
    QCOMPARE(paintsLater, repaintScheduled ? 1 : 0);
    // A write never reports a change.
    QCOMPARE(placed.changes.size(), size_t(0));
}

void tst_LED::ledOnWriteShowsNewStateBeforeReturning()
{
    Placed placed;
    QCOMPARE(placed.centre(), qRgb(128, 0, 0));
    placed.led->setLEDOn(true);
    // No events are processed since the write, so the new colour can be there only if setLEDOn()
    // redrew the image itself.
    QCOMPARE(placed.centre(), qRgb(255, 0, 0));
    QCOMPARE(placed.led->grab().toImage().pixel(7, 7), qRgb(255, 0, 0));
}

void tst_LED::bevelInset_data()
{
    QTest::addColumn<TBevelCut>("outer");
    QTest::addColumn<TBevelCut>("inner");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("inset");
    // The inset is the width times the number of bevels other than bvNone: two bevels of width 5
    // give 10. bvSpace draws as a bevel here too and counts like the others.
    QTest::newRow("raised and lowered, width 5") << bvRaised << bvLowered << 5 << 10;
    QTest::newRow("no bevels, width 5") << bvNone << bvNone << 5 << 0;
    QTest::newRow("both bevels, width 0") << bvSpace << bvRaised << 0 << 0;
    QTest::newRow("outer only, width 3") << bvLowered << bvNone << 3 << 3;
    QTest::newRow("inner space only, width 2") << bvNone << bvSpace << 2 << 2;
    // 2 x 200 is 400, more than a byte can hold, so the sum must be kept in a wider type or it
    // would wrap to 144.
    QTest::newRow("width beyond the byte of the inset") << bvRaised << bvRaised << 200 << 400;
}

void tst_LED::bevelInset()
{
    QFETCH(TBevelCut, outer);
    QFETCH(TBevelCut, inner);
    QFETCH(int, width);
    QFETCH(int, inset);
    // Written in both orders: each of the three writers keeps the inset.
    TLED first;
    // Width comes last here and first in the second LED, so an inset computed in just one of the
    // setters would be out of date in one of the two orders.
    first.setBevelOuter(outer);
    first.setBevelInner(inner);
    first.setBevelWidth(TBevelWidth(width));
    QCOMPARE(first.BevelInset(), inset);
    TLED second;
    second.setBevelWidth(TBevelWidth(width));
    second.setBevelInner(inner);
    second.setBevelOuter(outer);
    QCOMPARE(second.BevelInset(), inset);
}

void tst_LED::blinkTimerLifecycle()
{
    Placed placed;
    TLED &led = *placed.led;
    led.setLEDInterval(500);
    // A QPointer turns null when its object is destroyed, which lets the test see the timer go
    // without touching freed memory.
    QPointer<TTimer> timer = led.blinkTimer();
    QVERIFY(timer);
    QCOMPARE(timer->Interval(), 500);
    QVERIFY(timer->isTicking());
    // With no parent, the timer is not freed by Qt's object tree; the LED has to delete it itself.
    QCOMPARE(timer->parent(), nullptr);

    led.setLEDInterval(200);
    // A new interval changes the running timer and does not replace it, so the pointer must stay
    // the same.
    QCOMPARE(led.blinkTimer(), timer.data());
    QCOMPARE(timer->Interval(), 200);
    QVERIFY(timer->isTicking());

    led.setLEDInterval(200);
    QCOMPARE(led.blinkTimer(), timer.data());

    led.setLEDOn(true);
    led.setLEDInterval(0);
    QCOMPARE(led.blinkTimer(), nullptr);
    // Events are not processed after the write of 0, so the timer must have been deleted directly;
    // deleteLater() would leave it alive here.
    QVERIFY(timer.isNull());
    // Ending the blinking leaves the LED in the state it had, here lit.
    QCOMPARE(led.LEDOn(), true);
    QCOMPARE(led.LEDInterval(), TInterval(0));
    QCOMPARE(placed.changes.size(), size_t(0));
}

void tst_LED::blinkTickTogglesRedrawsAndReports()
{
    Placed placed;
    placed.led->setLEDInterval(5);
    // Waits while running the event loop. More than two ticks may have come by the time it looks,
    // so the checks below use the real number of changes.
    QTRY_VERIFY(placed.changes.size() >= 2);
    placed.led->setLEDInterval(0);
    const auto changes = placed.changes;
    // The LED starts unlit, so the first blink reports true and the second false, with the LED
    // itself as sender.
    QCOMPARE(changes[0], std::make_pair(static_cast<QObject *>(placed.led), true));
    QCOMPARE(changes[1], std::make_pair(static_cast<QObject *>(placed.led), false));
    QCOMPARE(placed.led->LEDOn(), changes.back().second);
    // Every change is drawn at once.
    QCOMPARE(placed.paints->count, int(changes.size()));
    QCOMPARE(placed.centre(), placed.led->LEDOn() ? qRgb(255, 0, 0) : qRgb(128, 0, 0));
}

void tst_LED::destructionFreesBlinkTimer()
{
    auto led = std::make_unique<TLED>();
    led->setLEDInterval(100);
    QPointer<TTimer> timer = led->blinkTimer();
    QVERIFY(timer);
    // The LED goes while its timer is still running; a timer left behind would tick for an LED
    // that no longer exists.
    led.reset();
    QVERIFY(timer.isNull());
}

void tst_LED::changeHandlerMayEndOrRestartTheBlinking_data()
{
    // What the change handler does at the first blink, and what must follow:
    // the LED still there, its interval, and whether it goes on blinking.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ledKept");
    QTest::addColumn<TInterval>("interval");
    QTest::addColumn<bool>("blinksOn");
    QTest::newRow("ends the blinking") << u"interval 0"_s << true << TInterval(0) << false;
    QTest::newRow("sets a new interval") << u"interval 7"_s << true << TInterval(7) << true;
    QTest::newRow("ends it and starts it again")
        << u"interval 0, interval 6"_s << true << TInterval(6) << true;
    // The interval and blinking columns are not checked in this row, as the test returns once it
    // finds the LED gone.
    QTest::newRow("frees the LED") << u"free"_s << false << TInterval(0) << false;
}

void tst_LED::changeHandlerMayEndOrRestartTheBlinking()
{
    QFETCH(QString, action);
    QFETCH(bool, ledKept);
    QFETCH(TInterval, interval);
    QFETCH(bool, blinksOn);
    Placed placed;
    // One action deletes the LED, after which placed.led dangles, so the test looks at it through
    // a QPointer.
    QPointer<TLED> led = placed.led;
    int changes = 0;
    // This runs inside the timer's own tick. The action may therefore delete the timer, or the
    // whole LED, while the code that called the handler has yet to finish, and that code must cope
    // with it.
    led->setOnChange([&](QObject *, bool) {
        // Just the first blink performs the action. Later ones are counted, which shows whether
        // the blinking went on.
        if (++changes > 1)
            return;
        if (action == u"free") {
            // The counter is a child of the LED and dies with it, so placed.paints must not be
            // used after this.
            delete led.data();
            return;
        }
        // "interval 0, interval 6" becomes two writes, 0 and then 6: the first ends the timer
        // whose tick is running and the second starts the blinking again.
        for (const QString &step : action.split(u", "_s))
            led->setLEDInterval(step.mid(u"interval "_s.size()).toUInt());
    });
    led->setLEDInterval(5);
    QTRY_VERIFY(changes >= 1);
    // Long enough for several blinks at either interval.
    QTest::qWait(60);
    QCOMPARE(!led.isNull(), ledKept);
    if (!led)
        return;
    QCOMPARE(led->LEDInterval(), interval);
    QCOMPARE(led->blinkTimer() != nullptr, blinksOn);
    // Without further blinking the count stays at 1, the change that ran the action.
    QCOMPARE(changes > 1, blinksOn);
    if (blinksOn)
        QCOMPARE(led->blinkTimer()->Interval(), int(interval));
}

void tst_LED::presses_data()
{
    QTest::addColumn<bool>("toggleOnClick");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QList<bool>>("changes");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left press toggles, redraws, reports lit")
        << true << Qt::LeftButton << false << QList<bool> { true } << 1;
    QTest::newRow("right press changes nothing")
        << true << Qt::RightButton << false << QList<bool> {} << 0;
    QTest::newRow("middle press changes nothing")
        << true << Qt::MiddleButton << false << QList<bool> {} << 0;
    QTest::newRow("left press without toggle only clicks")
        << false << Qt::LeftButton << false << QList<bool> {} << 1;
    // Both presses toggle, so the LED is lit and then unlit again, but a double click is reported
    // to OnClick once.
    QTest::newRow("double click toggles twice, ends where it began")
        << true << Qt::LeftButton << true << QList<bool> { true, false } << 1;
    QTest::newRow("double click without toggle changes nothing")
        << false << Qt::LeftButton << true << QList<bool> {} << 1;
}

void tst_LED::presses()
{
    QFETCH(bool, toggleOnClick);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, doubleClick);
    QFETCH(QList<bool>, changes);
    QFETCH(int, clicks);

    Placed placed;
    TLED &led = *placed.led;
    led.setToggleOnClick(toggleOnClick);
    int clicked = 0;
    led.setOnClick([&](QObject *sender) {
        // On a mismatch QCOMPARE returns from the lambda alone, leaving the click uncounted; the
        // test itself runs on.
        QCOMPARE(sender, &led);
        ++clicked;
    });

    // Through the window, as the platform delivers them: press and release,
    // twice in quick succession for a double click.
    QWindow *window = placed.host.windowHandle();
    // Events sent to the window use its coordinates: the LED sits at (10, 10), so its middle (7,
    // 7) becomes (17, 17).
    const QPoint at = led.mapTo(&placed.host, QPoint(7, 7));
    if (doubleClick)
        QTest::mouseDClick(window, button, {}, at);
    else
        QTest::mouseClick(window, button, {}, at);
    Placed::settle();

    QList<bool> reported;
    for (const auto &[sender, isOn] : placed.changes) {
        QCOMPARE(sender, &led);
        reported << isOn;
    }
    QCOMPARE(reported, changes);
    // changes.back() needs a list that is not empty; with no toggles the LED must still be unlit
    // as it began.
    QCOMPARE(led.LEDOn(), changes.isEmpty() ? false : changes.back());
    // Each toggle paints exactly once, at once, and a press that does not toggle paints nothing.
    QCOMPARE(placed.paints->count, int(changes.size()));
    QCOMPARE(clicked, clicks);
}

void tst_LED::redrawBeforePlacedIsSkipped()
{
    TLED led;
    PaintCounter paints(&led);
    // QImage shares its data until one side is written to, so this copy keeps the old picture even
    // if the LED draws on its surface later.
    const QImage before = led.surface();
    led.setLEDOn(true);
    led.setLEDInterval(300);
    QCOMPARE(paints.count, 0);
    QCOMPARE(led.surface(), before);
    // The first regular paint shows the current state.
    QCOMPARE(led.grab().toImage().pixel(7, 7), qRgb(255, 0, 0));
}

void tst_LED::zeroSizeLEDSurvivesRedraws()
{
    Placed placed;
    placed.led->resize(0, 0);
    // The bevel and transparency writes schedule repaints and the LEDOn write redraws at once, so
    // both ways of drawing meet an LED without area. A painter warning about the null image would
    // fail the test through init().
    placed.led->setBevelOuter(bvRaised);
    placed.led->setTransparent(false);
    placed.led->setLEDOn(true);
    Placed::settle();
    QVERIFY(placed.led->surface().isNull());
    QCOMPARE(placed.led->LEDOn(), true);
}

QTEST_MAIN(tst_LED)
#include "tst_led.moc"
