#include "controls/LED/led.h"

#include "unit/pixelmap.h"
#include "unit/scaledscreens.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace pixelmap;
using scaledscreens::screenOfScale;

// An LED on a screen of display scale s shows, pixel for pixel, what the
// same LED of the scaled size shows at scale 1: its lamp is drawn anew in
// device pixels, never a small image blown up. The pictures at scale 1 are
// pinned pixel by pixel in tst_ledpaint.
class tst_LEDScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void paintMatchesScaledSize_data();
    void paintMatchesScaledSize();
    void edgesStayOneDevicePixel_data();
    void edgesStayOneDevicePixel();
    void changesDrawnAtOnceMatchScaledSize_data();
    void changesDrawnAtOnceMatchScaledSize();
    void moveToAnotherScaleRedrawsAtThatScale();
};

namespace {

struct Look {
    int width = 15;
    int height = 15;
    TLEDType type = ltRound;
    bool on = false;
    bool transparent = true;
    TBevelCut outer = bvNone;
    TBevelCut inner = bvNone;
    int bevelWidth = 1;
};

void apply(TLED &led, const Look &look)
{
    led.setLEDType(look.type);
    led.setLEDOn(look.on);
    led.setTransparent(look.transparent);
    led.setBevelOuter(look.outer);
    led.setBevelInner(look.inner);
    led.setBevelWidth(TBevelWidth(look.bevelWidth));
    led.setLEDBkGndCol(clNavy);
}

// A window on the screen of the given scale holding one LED; the window
// is not shown unless asked, as grab() needs no window on screen.
struct OnScreen {
    OnScreen(qreal scale, QSize size)
    {
        window.setScreen(screenOfScale(scale));
        window.resize(size + QSize(20, 20));
        led = new TLED(&window);
        led->setGeometry(QRect(QPoint(10, 10), size));
    }

    bool show()
    {
        window.setGeometry(
            QRect(window.screen()->geometry().topLeft() + QPoint(20, 20), window.size()));
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    TLED *led = nullptr;
};

// The pixels alone, whatever the device-pixel ratio an image carries.
QImage pixelsOf(const QImage &image)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    pixels.setDevicePixelRatio(1.0);
    return pixels;
}

QImage grabbed(TLED &led)
{
    return pixelsOf(led.grab().toImage());
}

QSize scaled(QSize size, qreal scale)
{
    return QSize(qRound(size.width() * scale), qRound(size.height() * scale));
}

QString shapeName(TLEDType type)
{
    static const char *const names[] = { "round", "rect", "left", "right", "up", "down" };
    return QString::fromLatin1(names[type]);
}

QString bevelName(TBevelCut kind)
{
    static const char *const names[] = { "none", "lowered", "raised", "space" };
    return QString::fromLatin1(names[kind]);
}

const qreal scales[] = { 1.0, 1.25, 1.5, 2.0 };

} // namespace

Q_DECLARE_METATYPE(Look)

void tst_LEDScale::initTestCase()
{
    UsePinnedPalette();
    for (const qreal scale : scales)
        QVERIFY2(screenOfScale(scale), qPrintable(u"no screen of scale %1"_s.arg(scale)));
}

void tst_LEDScale::init()
{
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

void tst_LEDScale::paintMatchesScaledSize_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<Look>("look");

    struct Frame {
        bool transparent;
        TBevelCut outer;
        TBevelCut inner;
        int width;
    };
    // Transparent with bevels set (the arrows keep their inset), and opaque
    // with each kind of bevel, widths in device pixels as stored.
    const Frame frames[] = {
        { true, bvNone, bvNone, 1 },
        { true, bvRaised, bvLowered, 1 },
        { false, bvNone, bvNone, 1 },
        { false, bvRaised, bvNone, 1 },
        { false, bvLowered, bvRaised, 2 },
        { false, bvRaised, bvLowered, 1 },
        { false, bvSpace, bvSpace, 1 },
    };
    // The panel's own size, a large one and an uneven one whose scaled
    // sizes round both ways.
    const QSize sizes[] = { { 15, 15 }, { 40, 40 }, { 23, 17 } };
    for (const qreal scale : scales) {
        for (const QSize size : sizes) {
            for (int type = ltRound; type <= ltDown; ++type) {
                for (const Frame &frame : frames) {
                    for (const bool on : { true, false }) {
                        const QString name
                            = u"%1 %2x%3 %4 %5 %6 %7+%8 w%9"_s.arg(scale)
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(shapeName(TLEDType(type)), on ? u"lit"_s : u"unlit"_s,
                                      frame.transparent ? u"transparent"_s : u"opaque"_s,
                                      bevelName(frame.outer), bevelName(frame.inner))
                                  .arg(frame.width);
                        QTest::newRow(qPrintable(name))
                            << scale
                            << Look { size.width(), size.height(), TLEDType(type), on,
                                   frame.transparent, frame.outer, frame.inner, frame.width };
                    }
                }
            }
        }
    }
}

void tst_LEDScale::paintMatchesScaledSize()
{
    QFETCH(qreal, scale);
    QFETCH(Look, look);
    const QSize size(look.width, look.height);

    OnScreen atScale(scale, size);
    apply(*atScale.led, look);
    OnScreen reference(1.0, scaled(size, scale));
    apply(*reference.led, look);

    const QImage shown = grabbed(*atScale.led);
    QCOMPARE(shown.size(), scaled(size, scale));
    QCOMPARE(shown, grabbed(*reference.led));
}

void tst_LEDScale::edgesStayOneDevicePixel_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QString>("pixels");

    // 15 x 15 at 2 is a 30 x 30 lamp: the ellipse inscribed in (0, 0, 30, 30)
    // has its outline on the outermost pixel of each side and red beside it.
    QTest::newRow("2: round lit outline one pixel")
        << 2.0 << Look { 15, 15, ltRound, true }
        << u"0,14=g 1,14=R 29,15=g 28,15=R 14,0=g 14,1=R 15,29=g 15,28=R 0,0=. 29,29=."_s;
    // At 1.25 the LED is 19 x 19: the outline is one pixel on all four sides.
    QTest::newRow("1.25: round lit outline one pixel")
        << 1.25 << Look { 15, 15, ltRound, true }
        << u"0,9=g 1,9=R 18,9=g 17,9=R 9,0=g 9,1=R 9,18=g 9,17=R"_s;
    // An opaque raised bevel of width 1 is one device pixel; the background
    // fills (1, 1, 29, 29).
    QTest::newRow("2: raised bevel width 1 is one pixel")
        << 2.0 << Look { 15, 15, ltRound, true, false, bvRaised, bvNone, 1 }
        << u"0,0=h 0,15=h 15,0=h 1,1=n 1,15=n 29,15=s 28,15=n 15,29=s 15,28=n"_s;
    // Width 2 with both bevels: four device pixels of rings, not eight.
    QTest::newRow("2: rect with two bevels width 2")
        << 2.0 << Look { 15, 15, ltRect, true, false, bvRaised, bvLowered, 2 }
        << u"0,15=h 1,15=h 2,15=s 3,15=s 4,15=n 7,15=n 8,15=W 9,15=R 20,15=R 21,15=B 22,15=n"_s;
}

void tst_LEDScale::edgesStayOneDevicePixel()
{
    QFETCH(qreal, scale);
    QFETCH(Look, look);
    QFETCH(QString, pixels);
    OnScreen atScale(scale, QSize(look.width, look.height));
    apply(*atScale.led, look);
    QCOMPARE(wrongPixels(grabbed(*atScale.led), pixels), QStringList());
}

enum class Change { Write, Press, Blink };
Q_DECLARE_METATYPE(Change)

void tst_LEDScale::changesDrawnAtOnceMatchScaledSize_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<Change>("change");
    for (const qreal scale : { 1.25, 1.5, 2.0 }) {
        for (const bool transparent : { true, false }) {
            const QString look = transparent ? u"transparent"_s : u"opaque"_s;
            QTest::newRow(qPrintable(u"%1 %2 LEDOn written"_s.arg(scale).arg(look)))
                << scale << transparent << Change::Write;
            QTest::newRow(qPrintable(u"%1 %2 toggling press"_s.arg(scale).arg(look)))
                << scale << transparent << Change::Press;
            QTest::newRow(qPrintable(u"%1 %2 blink"_s.arg(scale).arg(look)))
                << scale << transparent << Change::Blink;
        }
    }
}

// A redraw at once draws on the surface as it stands; the surface is in
// device pixels, so it must hold what a control of the scaled size holds
// after the same change.
void tst_LEDScale::changesDrawnAtOnceMatchScaledSize()
{
    QFETCH(qreal, scale);
    QFETCH(bool, transparent);
    QFETCH(Change, change);

    OnScreen atScale(scale, QSize(15, 15));
    OnScreen reference(1.0, scaled(QSize(15, 15), scale));
    for (OnScreen *placed : { &atScale, &reference }) {
        const Look look { 0, 0, ltRound, false, transparent, bvRaised, bvNone, 1 };
        apply(*placed->led, look);
        placed->led->setToggleOnClick(true);
        QVERIFY(placed->show());
        QTRY_VERIFY(!placed->led->surface().isNull());
    }
    QCOMPARE(atScale.led->surface().size(), QSize(qRound(15 * scale), qRound(15 * scale)));

    // The surface after each of two changes, lit and then unlit again.
    QList<QImage> after[2];
    QList<bool> states[2];
    for (int i = 0; i < 2; ++i) {
        TLED &led = *(i == 0 ? atScale.led : reference.led);
        led.setOnChange([&led, &after, &states, i](QObject *, bool isOn) {
            if (after[i].size() < 2 && states[i].size() < 2) {
                after[i].append(pixelsOf(led.surface()));
                states[i].append(isOn);
            }
        });
        switch (change) {
        case Change::Write:
            for (const bool lit : { true, false }) {
                led.setLEDOn(lit);
                after[i].append(pixelsOf(led.surface()));
                states[i].append(led.LEDOn());
            }
            break;
        case Change::Press:
            for (int press = 0; press < 2; ++press) {
                QTest::mousePress(&led, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseRelease(&led, Qt::LeftButton, {}, QPoint(5, 5));
            }
            break;
        case Change::Blink:
            led.setLEDInterval(10);
            QTRY_COMPARE(after[i].size(), 2);
            led.setLEDInterval(0);
            break;
        }
        QCOMPARE(states[i], QList<bool>({ true, false }));
    }
    QCOMPARE(after[0], after[1]);
}

void tst_LEDScale::moveToAnotherScaleRedrawsAtThatScale()
{
    OnScreen placed(1.0, QSize(15, 15));
    placed.led->setLEDOn(true);
    QVERIFY(placed.show());
    QTRY_COMPARE(placed.led->surface().size(), QSize(15, 15));

    placed.window.setScreen(screenOfScale(2.0));
    QVERIFY(placed.show());
    QTRY_COMPARE(placed.led->surface().size(), QSize(30, 30));

    OnScreen reference(1.0, QSize(30, 30));
    reference.led->setLEDOn(true);
    QCOMPARE(grabbed(*placed.led), grabbed(*reference.led));
}

SCALED_SCREENS_TEST_MAIN(tst_LEDScale)
#include "tst_ledscale.moc"
