/*
 * Draws with TCanvas on images of a few pixels and compares them, as rows of letters with one
 * letter a pixel, with pictures written out in the tests. The palette is pinned once before the
 * first test, so that system colours give the same letters on any desktop. Shapes come from a
 * table of rows, while the pixel copy and extreme coordinates have tests of their own. Each image
 * starts filled with the face colour, shown as a dot, so a dot means that nothing was drawn there.
 */
#include "toolkit/canvas.h"

#include "unit/pixelmap.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace pixelmap;

class tst_Canvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void shapes_data();
    void shapes();
    void copyRectIsPlainPixelCopyClipped();
    void farAwayPointsCostNothingAndStayInside();

private:
    static QImage blank(int width, int height);
};

void tst_Canvas::initTestCase()
{
    UsePinnedPalette();
}

void tst_Canvas::init()
{
    // Fails the test on a warning unless its text contains propagateSizeHints, which platform
    // plugins without a window system print. QTest forgets the pattern after a test function, so
    // it is set again before each one.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

QImage tst_Canvas::blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the fill, untouched places could not be compared.
    image.fill(faceColor());
    return image;
}

enum class Shape { FillRect, Ellipse, ChordUpperLeft, ChordLowerRight, Polyline, Polygon };
Q_DECLARE_METATYPE(Shape)
Q_DECLARE_METATYPE(TRect)

void tst_Canvas::shapes_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<TRect>("rect");
    QTest::addColumn<QStringList>("expected");

    // Pen gray, brush red, on a 5 x 5 image unless the picture is larger.
    QTest::newRow("fill covers right and bottom exclusive")
        << Shape::FillRect << TRect { 1, 1, 4, 3 }
        << QStringList { u"....."_s, u".RRR."_s, u".RRR."_s, u"....."_s, u"....."_s };
    // Of the five columns and rows from -3 to 1, just 0 and 1 lie on the image.
    QTest::newRow("fill clipped at the image")
        << Shape::FillRect << TRect { -3, -3, 2, 2 }
        << QStringList { u"RR..."_s, u"RR..."_s, u"....."_s, u"....."_s, u"....."_s };
    // Left 4 and right 1 are not swapped into order: the rectangle counts as empty.
    QTest::newRow("fill of an inverted rectangle draws nothing")
        << Shape::FillRect << TRect { 4, 4, 1, 1 }
        << QStringList { u"....."_s, u"....."_s, u"....."_s, u"....."_s, u"....."_s };
    QTest::newRow("ellipse inscribed, outline in pen, inside in brush")
        << Shape::Ellipse << TRect { 0, 0, 5, 5 }
        << QStringList { u".ggg."_s, u"gRRRg"_s, u"gRRRg"_s, u"gRRRg"_s, u".ggg."_s };
    // The same 5 x 5 ellipse as in the row before, moved by -2 both ways: what remains is its
    // columns and rows 2 to 4. Clipping must not reshape it to fit the visible part.
    QTest::newRow("ellipse clipped at the image")
        << Shape::Ellipse << TRect { -2, -2, 3, 3 }
        << QStringList { u"RRg.."_s, u"RRg.."_s, u"gg..."_s, u"....."_s, u"....."_s };
    QTest::newRow("ellipse of an empty rectangle draws nothing")
        << Shape::Ellipse << TRect { 2, 2, 2, 4 }
        << QStringList { u"....."_s, u"....."_s, u"....."_s, u"....."_s, u"....."_s };
    // The cut runs along the diagonal where x + y is 4 and is drawn with the pen too: (3,1), (2,2)
    // and (1,3) are gray.
    QTest::newRow("chord counterclockwise from top right to bottom left")
        << Shape::ChordUpperLeft << TRect { 0, 0, 5, 5 }
        << QStringList { u".ggg."_s, u"gRRg."_s, u"gRg.."_s, u"gg..."_s, u"....."_s };
    QTest::newRow("chord counterclockwise from bottom left to top right")
        << Shape::ChordLowerRight << TRect { 0, 0, 5, 5 }
        << QStringList { u"....."_s, u"...gg"_s, u"..gRg"_s, u".gRRg"_s, u".ggg."_s };
    // The corner (3,0) is drawn because the second segment starts there, but the end (3,2) is not.
    // The other line draws (0,3) and (1,4); its end (2,5) is below the image anyway.
    QTest::newRow("polyline leaves out its last point")
        << Shape::Polyline << TRect {}
        << QStringList { u"gggg."_s, u"...g."_s, u"....."_s, u"g...."_s, u".g..."_s };
    // The outline is closed back to the first point, so unlike a polyline it includes the last
    // point given, (0,4).
    QTest::newRow("polygon outlined and filled")
        << Shape::Polygon << TRect {}
        << QStringList { u"ggggg"_s, u"gRRg."_s, u"gRg.."_s, u"gg..."_s, u"g...."_s };
}

void tst_Canvas::shapes()
{
    QFETCH(Shape, shape);
    QFETCH(TRect, rect);
    QFETCH(QStringList, expected);

    QImage image = blank(5, 5);
    TCanvas canvas(&image);
    canvas.Pen().Color = clGray;
    canvas.Brush().Color = clRed;
    switch (shape) {
    case Shape::FillRect:
        canvas.FillRect(rect);
        break;
    case Shape::Ellipse:
        canvas.Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom);
        break;
    case Shape::ChordUpperLeft:
        // The last four numbers are the two points that bound the arc, which runs counterclockwise
        // from the first to the second. Swapping them, as the next case does, gives the other
        // half.
        canvas.Chord(rect.Left, rect.Top, rect.Right, rect.Bottom, rect.Right, rect.Top, rect.Left,
            rect.Bottom);
        break;
    case Shape::ChordLowerRight:
        canvas.Chord(rect.Left, rect.Top, rect.Right, rect.Bottom, rect.Left, rect.Bottom,
            rect.Right, rect.Top);
        break;
    case Shape::Polyline:
        canvas.Polyline({ { 0, 0 }, { 3, 0 }, { 3, 2 } });
        canvas.Polyline({ { 0, 3 }, { 2, 5 } });
        break;
    case Shape::Polygon:
        canvas.Polygon({ { 0, 0 }, { 4, 0 }, { 0, 4 } });
        break;
    }
    QCOMPARE(toRows(image), expected);
}

void tst_Canvas::copyRectIsPlainPixelCopyClipped()
{
    QImage source = blank(3, 3);
    TCanvas from(&source);
    from.Brush().Color = clNavy;
    from.FillRect({ 0, 0, 3, 1 });
    from.Brush().Color = clBlue;
    from.FillRect({ 0, 1, 3, 3 });
    // A single odd pixel at (1,1) makes a copy that is shifted by one show up.
    from.Brush().Color = clBtnHighlight;
    from.FillRect({ 1, 1, 2, 2 });

    QImage target = blank(4, 4);
    TCanvas to(&target);
    // Half of it lands outside the target and part of the source rectangle
    // lies outside the source: both parts are skipped.
    to.CopyRect({ 2, -1, 6, 3 }, from, { 0, 0, 4, 4 });
    // Both rectangles are 4 x 4, so target (x, y) comes from source (x - 2, y + 1). Target row 0
    // shows source row 1, "bh"; the navy row would land on row -1 and is missing; source row 3
    // does not exist, so target row 2 keeps its face colour.
    QCOMPARE(toRows(target), (QStringList { u"..bh"_s, u"..bb"_s, u"...."_s, u"...."_s }));
}

void tst_Canvas::farAwayPointsCostNothingAndStayInside()
{
    QImage image = blank(4, 3);
    TCanvas canvas(&image);
    canvas.Pen().Color = clBtnShadow;
    canvas.Brush().Color = clBtnHighlight;
    // The distance between these ends is 4000000000, more than a 32-bit int holds, and a walk over
    // it pixel by pixel would take billions of steps. The line must still cross row 1 from edge to
    // edge.
    canvas.Polyline({ { -2000000000, 1 }, { 2000000000, 1 } });
    // The top edge lies on row 2, the last of the image, so just the pen shows. The ellipse after
    // it is wholly outside and must leave no trace.
    canvas.Polygon({ { -2000000000, 2 }, { 2000000000, 2 }, { 2000000000, 2000000000 } });
    canvas.Ellipse(-2000000000, -2000000000, -1999999990, -1999999990);
    QCOMPARE(toRows(image), (QStringList { u"...."_s, u"ssss"_s, u"ssss"_s }));
}

QTEST_MAIN(tst_Canvas)
#include "tst_canvas.moc"
