/*
 * Grabs LEDs without showing them and compares the result with expected colours, one letter per
 * colour. A row's Look goes through apply(), which calls the setters on a new TLED, then paint()
 * returns the image, and toRows() or wrongPixels() turns it into text to compare. Whole pictures
 * pin round and rect lamps and the extreme sizes and widths; probes of chosen points cover arrows,
 * 40 x 40 controls and the bevel combinations. The last test skips the rows and varies only the
 * border colour.
 */
#include "controls/LED/led.h"

#include "unit/pixelmap.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace pixelmap;

// What a regular paint shows: the control erased to the button face, then
// drawn. Bevel kinds, bevel width, type, colours and lamp state are set by
// the rows; every LED is fresh.
class tst_LEDPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void pictures_data();
    void pictures();
    void probes_data();
    void probes();
    void borderColourReachesRoundAndArrowsButNotRect();

private:
    static QImage paint(TLED &led);
};

// One row's settings. The rows fill it by position and leave the tail to these defaults, so Look {
// 15, ltRound, true } is a lit, transparent lamp without bevels and with a gray border. Reordering
// the fields, or adding one in the middle, would change the meaning of the rows or stop them
// compiling.
struct Look {
    int size = 15;
    TLEDType type = ltRound;
    bool on = false;
    bool transparent = true;
    TBevelCut outer = bvNone;
    TBevelCut inner = bvNone;
    int bevelWidth = 1;
    TColor background = clBtnFace;
    TColor border = clGray;
};
Q_DECLARE_METATYPE(Look)

void tst_LEDPaint::initTestCase()
{
    UsePinnedPalette();
}

void tst_LEDPaint::init()
{
    // Warnings fail the row, except those that mention propagateSizeHints, which Qt's offscreen
    // platform prints for top-level widgets.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

// grab() renders the widget without a window on screen, so the tests never call show(). Converting
// to RGB32 gives the images one format without alpha, which keeps comparisons to colour alone. A 0
// x 0 LED grabs as a null pixmap and stays a null image here, hence the empty list its row
// expects.
QImage tst_LEDPaint::paint(TLED &led)
{
    return led.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Writes every field of Look, defaults included, so a picture does not rest on what a new TLED
// happens to start with.
static void apply(TLED &led, const Look &look)
{
    led.resize(look.size, look.size);
    led.setLEDType(look.type);
    led.setLEDOn(look.on);
    led.setTransparent(look.transparent);
    led.setBevelOuter(look.outer);
    led.setBevelInner(look.inner);
    led.setBevelWidth(TBevelWidth(look.bevelWidth));
    led.setLEDBkGndCol(look.background);
    led.setLEDBorderCol(look.border);
}

void tst_LEDPaint::pictures_data()
{
    // Expected pictures are listed top row first, one character per pixel, so a 15 x 15 control
    // needs 15 strings of 15 characters.
    QTest::addColumn<Look>("look");
    QTest::addColumn<QStringList>("expected");

    // Ellipse in (0, 0, 15, 15), highlight chord in (3, 3, 8, 8) from (8, 3) to (3, 8).
    QTest::newRow("default round lit: red, gray outline, white highlight")
        << Look { 15, ltRound, true }
        << QStringList { u".....ggggg....."_s, u"...ggRRRRRgg..."_s, u"..gRRRRRRRRRg.."_s,
               u".gRRWWWRRRRRRg."_s, u".gRWWWWRRRRRRg."_s, u"gRRWWWRRRRRRRRg"_s,
               u"gRRWWRRRRRRRRRg"_s, u"gRRRRRRRRRRRRRg"_s, u"gRRRRRRRRRRRRRg"_s,
               u"gRRRRRRRRRRRRRg"_s, u".gRRRRRRRRRRRg."_s, u".gRRRRRRRRRRRg."_s,
               u"..gRRRRRRRRRg.."_s, u"...ggRRRRRgg..."_s, u".....ggggg....."_s };
    // The highlight covers the same pixels as in the lit picture but is gray, the outline's
    // letter. In row 3, "WWW" at columns 4 to 6 becomes "ggg", while the g at columns 1 and 13 is
    // the outline.
    QTest::newRow("default round unlit: maroon, gray highlight")
        << Look { 15, ltRound, false }
        << QStringList { u".....ggggg....."_s, u"...ggMMMMMgg..."_s, u"..gMMMMMMMMMg.."_s,
               u".gMMgggMMMMMMg."_s, u".gMggggMMMMMMg."_s, u"gMMgggMMMMMMMMg"_s,
               u"gMMggMMMMMMMMMg"_s, u"gMMMMMMMMMMMMMg"_s, u"gMMMMMMMMMMMMMg"_s,
               u"gMMMMMMMMMMMMMg"_s, u".gMMMMMMMMMMMg."_s, u".gMMMMMMMMMMMg."_s,
               u"..gMMMMMMMMMg.."_s, u"...ggMMMMMgg..."_s, u".....ggggg....."_s };
    // Raised ring, background in (1, 1, 14, 14), ellipse in (2, 2, 13, 13),
    // highlight chord in (4, 4, 7, 7) from (7, 4) to (4, 7).
    QTest::newRow("round opaque raised width 1 lit")
        << Look { 15, ltRound, true, false, bvRaised, bvNone, 1, clNavy }
        << QStringList { u"hhhhhhhhhhhhhhs"_s, u"hnnnnnnnnnnnnns"_s, u"hnnnngggggnnnns"_s,
               u"hnnngRRRRRgnnns"_s, u"hnngWWWRRRRgnns"_s, u"hngRWWRRRRRRgns"_s,
               u"hngRWRRRRRRRgns"_s, u"hngRRRRRRRRRgns"_s, u"hngRRRRRRRRRgns"_s,
               u"hngRRRRRRRRRgns"_s, u"hnngRRRRRRRgnns"_s, u"hnnngRRRRRgnnns"_s,
               u"hnnnngggggnnnns"_s, u"hnnnnnnnnnnnnns"_s, u"sssssssssssssss"_s };
    // Outline and highlight touch here: in row 4 the run "gggg" is one outline pixel at column 3
    // followed by three highlight pixels at columns 4 to 6, which are white in the lit picture.
    QTest::newRow("round opaque raised width 1 unlit")
        << Look { 15, ltRound, false, false, bvRaised, bvNone, 1, clNavy }
        << QStringList { u"hhhhhhhhhhhhhhs"_s, u"hnnnnnnnnnnnnns"_s, u"hnnnngggggnnnns"_s,
               u"hnnngMMMMMgnnns"_s, u"hnnggggMMMMgnns"_s, u"hngMggMMMMMMgns"_s,
               u"hngMgMMMMMMMgns"_s, u"hngMMMMMMMMMgns"_s, u"hngMMMMMMMMMgns"_s,
               u"hngMMMMMMMMMgns"_s, u"hnngMMMMMMMgnns"_s, u"hnnngMMMMMgnnns"_s,
               u"hnnnngggggnnnns"_s, u"hnnnnnnnnnnnnns"_s, u"sssssssssssssss"_s };
    // L stands for the lamp's fill and is swapped for red or maroon below. The bottom-right colour
    // owns both mixed corners, so the top row ends in W and the bottom row is W throughout.
    const QStringList rectFrame = { u"BBBBBBBBBBBBBBW"_s, u"BLLLLLLLLLLLLLW"_s,
        u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s,
        u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s,
        u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s, u"BLLLLLLLLLLLLLW"_s,
        u"WWWWWWWWWWWWWWW"_s };
    QStringList rectLit = rectFrame;
    QStringList rectUnlit = rectFrame;
    // replaceInStrings() edits the list in place, so each variant works on its own copy of
    // rectFrame.
    rectLit.replaceInStrings(u"L"_s, u"R"_s);
    rectUnlit.replaceInStrings(u"L"_s, u"M"_s);
    QTest::newRow("rect lit: black top-left, white bottom-right, red inside")
        << Look { 15, ltRect, true } << rectLit;
    QTest::newRow("rect unlit: maroon inside") << Look { 15, ltRect, false } << rectUnlit;

    // Bevel widths far out of range: the outer rings fill the control, the
    // inner bevel, the background and the lamp have no room left.
    QTest::newRow("bevel width 200 with both bevels on 15 x 15")
        << Look { 15, ltRound, true, false, bvRaised, bvLowered, 200 }
        << QStringList { u"hhhhhhhhhhhhhhs"_s, u"hhhhhhhhhhhhhss"_s, u"hhhhhhhhhhhhsss"_s,
               u"hhhhhhhhhhhssss"_s, u"hhhhhhhhhhsssss"_s, u"hhhhhhhhhssssss"_s,
               u"hhhhhhhhsssssss"_s, u"hhhhhhhssssssss"_s, u"hhhhhhsssssssss"_s,
               u"hhhhhssssssssss"_s, u"hhhhsssssssssss"_s, u"hhhssssssssssss"_s,
               u"hhsssssssssssss"_s, u"hssssssssssssss"_s, u"sssssssssssssss"_s };
    // With no bevels and a transparent background, leaving out the lamp leaves 15 equal rows of
    // button face.
    QTest::newRow("type out of range draws no lamp")
        << Look { 15, TLEDType(9), true } << QStringList(15, u"..............."_s);
    QTest::newRow("2 x 2 round is all outline")
        << Look { 2, ltRound, true } << QStringList { u"gg"_s, u"gg"_s };
    // Each ring takes one pixel from every side. A 2 x 2 control is used up by the first ring, so
    // the lowered inner bevel never shows; the 15 x 15 control above lasts for eight rings, the
    // last being its centre pixel.
    QTest::newRow("2 x 2 with wide bevels keeps one ring") << Look { 2, ltRound, true, false,
        bvRaised, bvLowered, 5 } << QStringList { u"hs"_s, u"ss"_s };
    QTest::newRow("0 x 0 draws nothing") << Look { 0, ltRound, true } << QStringList();
}

void tst_LEDPaint::pictures()
{
    QFETCH(Look, look);
    QFETCH(QStringList, expected);
    TLED led;
    apply(led, look);
    QCOMPARE(toRows(paint(led)), expected);
}

void tst_LEDPaint::probes_data()
{
    // Probes are written "x,y=letter", counted from 0 at the top left and separated by spaces. The
    // row names give the arrow's corner points: in the left arrow the edge from (0,7) to (14,0)
    // climbs one pixel for every two across, so 2,6 is outline.
    QTest::addColumn<Look>("look");
    QTest::addColumn<QString>("pixels");

    // 15 x 15 arrows, transparent without bevels.
    QTest::newRow("left arrow (0,7) (14,0) (14,15) lit") << Look {
        15, ltLeft, true
    } << u"0,7=g 14,0=g 14,7=g 14,14=g 2,6=g 2,8=g 7,7=R 12,7=R 12,2=R 0,0=. 0,14=. 6,2=. 6,13=."_s;
    QTest::newRow("left arrow unlit")
        << Look { 15, ltLeft, false } << u"0,7=g 14,14=g 7,7=M 12,2=M 0,0=."_s;
    // The tip at x = 15 lies one pixel beyond the control, so the last visible outline pixel is
    // 14,7. The point 8,2 is outside because the upper edge has already dropped to about y = 3.7
    // there.
    QTest::newRow("right arrow (15,7) (0,0) (0,15) lit") << Look { 15, ltRight,
        true } << u"14,7=g 0,0=g 0,7=g 0,14=g 7,7=R 2,12=R 14,0=. 14,14=. 8,2=."_s;
    QTest::newRow("up arrow (7,0) (0,14) (15,14) lit") << Look { 15, ltUp,
        true } << u"7,0=g 0,14=g 7,14=g 14,14=g 7,7=R 2,12=R 0,0=. 14,0=. 2,8=."_s;
    QTest::newRow("down arrow (7,15) (0,0) (15,0) unlit") << Look { 15, ltDown,
        false } << u"7,14=g 0,0=g 7,0=g 14,0=g 7,7=M 12,2=M 0,14=. 14,14=. 2,8=."_s;

    // Opaque 40 x 40, raised outer and lowered inner bevel, width 2: outer
    // rings on pixels 0-1, inner rings on 2-3, background in (4, 4, 36, 36).
    const QString bevels40
        = u"0,0=h 38,0=h 39,0=s 0,39=s 1,1=h 38,1=s 1,38=s 38,38=s 20,0=h 0,20=h 39,20=s 20,39=s "
          "2,2=s 37,2=h 2,37=h 3,3=s 36,3=h 36,36=h 20,2=s 2,20=s 37,20=h 20,37=h 4,4=n 35,35=n "
          "35,4=n 4,35=n"_s;
    QTest::newRow("40 opaque round lit in (8,8,32,32)") << Look {
        40, ltRound, true, false, bvRaised, bvLowered, 2, clNavy
    } << bevels40 + u" 7,7=n 8,19=g 31,20=g 19,8=g 20,31=g 16,8=n 8,16=n 19,20=R 15,15=W 26,26=R"_s;
    // The leading space in the added string separates its first probe from the last one in
    // bevels40. The + binds tighter than <<, so the row receives one joined string.
    QTest::newRow("40 opaque round unlit") << Look { 40, ltRound, false, false, bvRaised, bvLowered,
        2, clNavy } << bevels40 + u" 8,19=g 31,20=g 19,20=M 15,15=g 26,26=M"_s;
    QTest::newRow("40 opaque rect lit: frame after a lowered inner bevel")
        << Look { 40, ltRect, true, false, bvRaised, bvLowered, 2, clNavy }
        << bevels40 + u" 7,7=n 8,8=W 30,8=W 31,8=B 8,30=W 8,31=B 31,31=B 9,9=R 30,30=R 32,32=n"_s;
    // An opaque lamp sits in by twice the total bevel width: two bevels of 2 take 4 pixels, the
    // same again is left as background, and the lamp starts at 8.
    QTest::newRow("40 opaque rect unlit") << Look { 40, ltRect, false, false, bvRaised, bvLowered,
        2, clNavy } << bevels40 + u" 8,8=W 31,31=B 9,9=M 30,30=M"_s;
    QTest::newRow("40 opaque left arrow in (12,12,28,28)")
        << Look { 40, ltLeft, true, false, bvRaised, bvLowered, 2, clNavy }
        << bevels40 + u" 12,20=g 11,20=n 27,12=g 27,27=g 28,20=n 20,20=R 12,12=n"_s;
    // An arrow goes in by the bevel total once more than the round and rect lamps, 8 + 4 = 12. The
    // tip lands on 28, the far edge of (12,12,28,28), and is visible because background surrounds
    // it. The left arrow's upright edge stops at 27 instead, so the two arrows are not exact
    // mirror images.
    QTest::newRow("40 opaque right arrow") << Look { 40, ltRight, false, false, bvRaised, bvLowered,
        2, clNavy } << bevels40 + u" 28,20=g 29,20=n 12,12=g 12,28=g 11,20=n 20,20=M 28,12=n"_s;
    QTest::newRow("40 opaque up arrow") << Look { 40, ltUp, true, false, bvRaised, bvLowered, 2,
        clNavy } << bevels40 + u" 20,12=g 20,11=n 12,27=g 28,27=g 20,28=n 20,20=R 12,12=n"_s;
    QTest::newRow("40 opaque down arrow") << Look { 40, ltDown, true, false, bvRaised, bvLowered, 2,
        clNavy } << bevels40 + u" 20,28=g 20,29=n 12,12=g 28,12=g 20,11=n 20,20=R 12,28=n"_s;

    // Bevel kinds.
    QTest::newRow("outer space bevel is drawn like a raised one") << Look { 15, ltRound, true,
        false, bvSpace, bvNone, 1, clNavy } << u"0,0=h 13,0=h 0,13=h 14,0=s 0,14=s 14,14=s 1,1=n"_s;
    QTest::newRow("outer lowered bevel: shadow top-left") << Look { 15, ltRound, true, false,
        bvLowered, bvNone, 1, clNavy } << u"0,0=s 13,0=s 14,0=h 0,14=h 14,14=h 1,1=n"_s;
    // Pixel 2,2 would be the frame's corner; red there, and in the other three corners, shows that
    // the fill reaches the lamp's edge.
    QTest::newRow("inner space bevel: rect lamp without frame")
        << Look { 15, ltRect, true, false, bvNone, bvSpace, 1, clNavy }
        << u"0,0=h 14,14=s 1,1=n 13,13=n 2,2=R 12,2=R 2,12=R 12,12=R"_s;
    // When both bevels are set, the inner one decides the frame: raised gives black at the top
    // left although the outer bevel is lowered. The lamp spans pixels 4 to 10, as 1 + 1 of bevel
    // is doubled to an inset of 4.
    QTest::newRow("inner raised bevel: rect frame black top-left")
        << Look { 15, ltRect, true, false, bvLowered, bvRaised, 1, clNavy }
        << u"0,0=s 1,1=h 2,2=n 4,4=B 9,4=B 10,4=W 4,9=B 4,10=W 10,10=W 11,11=n 5,5=R"_s;
    // Without an inner bevel the outer one decides, and lowered puts white at the top left.
    QTest::newRow("outer lowered alone: rect frame white top-left") << Look { 15, ltRect, true,
        false, bvLowered, bvNone, 1, clNavy } << u"2,2=W 12,2=B 2,12=B 3,3=R"_s;

    // A transparent LED draws no bevels and no background; only the arrows
    // keep their inset.
    QTest::newRow("transparent with bevels: round not inset") << Look { 15, ltRound, true, true,
        bvRaised, bvLowered, 1 } << u"0,0=. 7,0=g 0,7=g 14,7=g 7,14=g 7,7=R"_s;
    // The frame's corner at 0,0 shows that a bevel width of 2 moves nothing.
    QTest::newRow("transparent with bevels: rect not inset")
        << Look { 15, ltRect, true, true, bvRaised, bvNone, 2 } << u"0,0=B 14,14=W 1,1=R"_s;
    // The arrow goes in by the bevel width once, not three times as when opaque: its tip is at x =
    // 2 and its upright edge at x = 12, inside (2,2,13,13).
    QTest::newRow("transparent with bevels: left arrow inset by BevelInset") << Look { 15, ltLeft,
        true, true, bvRaised, bvNone, 2 } << u"1,7=. 2,7=g 12,2=g 12,12=g 13,7=. 0,0=. 8,7=R"_s;
}

void tst_LEDPaint::probes()
{
    QFETCH(Look, look);
    QFETCH(QString, pixels);
    TLED led;
    apply(led, look);
    // Comparing with an empty list, not a plain true or false, lets a failure print the probes
    // that did not match.
    QCOMPARE(wrongPixels(paint(led), pixels), QStringList());
}

// Paints two LEDs of each type that differ only in the border colour. The blue one shows whether
// the setting reaches the drawing; the gray one keeps its initial border and serves as the
// reference.
void tst_LEDPaint::borderColourReachesRoundAndArrowsButNotRect()
{
    for (const TLEDType type : { ltRound, ltLeft, ltRect }) {
        TLED gray;
        gray.setLEDType(type);
        TLED blue;
        blue.setLEDType(type);
        blue.setLEDBorderCol(clBlue);
        const QImage grayImage = paint(gray);
        const QImage blueImage = paint(blue);
        if (type == ltRect) {
            // The whole images must be equal, so a border colour leaking into any pixel of the
            // rect lamp would fail here.
            QCOMPARE(blueImage, grayImage);
        } else {
            // One point serves both shapes: 14,7 is the rightmost outline pixel of the round lamp
            // and lies on the left arrow's upright edge. It relies on a new TLED being 15 pixels
            // wide, as no size is set in this test.
            QCOMPARE(wrongPixels(grayImage, u"14,7=g"_s), QStringList());
            QCOMPARE(wrongPixels(blueImage, u"14,7=b"_s), QStringList());
        }
    }
}

QTEST_MAIN(tst_LEDPaint)
#include "tst_ledpaint.moc"
