/*
 * Checks the panel's pictures on three levels: the bytes of the BMP and ICO resources, the pixels
 * Qt loads from them, and the pixels a button or an icon shows at several scales. The byte tests
 * fetch the whole resource and read little-endian fields at fixed offsets. The scale tests work
 * out the expected colour of each device pixel from the loaded picture, and gather up to ten
 * differences before they fail, so that the message shows a pattern and not just the first wrong
 * spot.
 */
#include "toolkit/pixelart.h"
#include "toolkit/speedbutton.h"

#include "unit/scaledscreens.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The pictures as the panel loads them: from the resources of the project
// library, each checked byte by byte against the Windows formats.
class tst_Glyphs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void bitmapFormat_data();
    void bitmapFormat();
    void disconnectIsConnectWithoutCables();
    void iconHasFourBitImageAndMask();
    void iconPngIsTransparentOutsideTheDisc();
    void iconPngShowsTheIcosPixels();
    void readPixelArtReadsEveryPicture_data();
    void readPixelArtReadsEveryPicture();
    void buttonPictureAtScale_data();
    void buttonPictureAtScale();
    void iconAtSize_data();
    void iconAtSize();
};

namespace {

// The order counts, because a pixel in the files is an index into this table. The entries are
// 0xRRGGBB without alpha, so a colour from QImage::pixel() has to be masked with 0xFFFFFF before
// it is compared with them.
const QRgb kExpectedPalette[16] = {
    0x000000,
    0x800000,
    0x008000,
    0x808000,
    0x000080,
    0x800080,
    0x008080,
    0x7F7F7F,
    0xBFBFBF,
    0xFF0000,
    0x00FF00,
    0xFFFF00,
    0x0000FF,
    0xFF00FF,
    0x00FFFF,
    0xFFFFFF,
};

// A resource that cannot be opened gives an empty array. Callers must test for that first, since
// the readers below index into the bytes without a check of the length.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Goes from the highest byte down, so the lowest address ends up in the lowest bits: 76 00 00 00
// gives 0x76, which is 118. The cast to quint8 keeps a byte of 0x80 or more from being extended
// with its sign where char is signed.
quint32 u32At(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(offset + i));
    return value;
}

quint16 u16At(const QByteArray &bytes, int offset)
{
    return quint16(quint8(bytes.at(offset)) | quint8(bytes.at(offset + 1)) << 8);
}

// The files store blue, green, red and a spare byte, which is ignored here. The bytes 00 80 80 00
// become 0x808000, the olive of the table above.
QRgb paletteEntryAt(const QByteArray &bytes, int offset)
{
    return quint32(quint8(bytes.at(offset + 2))) << 16 | quint32(quint8(bytes.at(offset + 1))) << 8
        | quint8(bytes.at(offset));
}

} // namespace

void tst_Glyphs::init()
{
    // The lookahead lets a single message pass, the one of plugins that know no size hints; any
    // other warning fails the test. Set before each test function, as QTest drops it afterwards.
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
}

void tst_Glyphs::bitmapFormat_data()
{
    // The column transparent is compared with the bottom-left pixel, the one whose colour the
    // button treats as see-through.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRgb>("transparent");
    // One drawn pixel of each picture, which also tells the top from the bottom.
    QTest::addColumn<QPoint>("drawn");
    QTest::addColumn<QRgb>("drawnColour");
    QTest::newRow("connect, one cell on white, monitor outline")
        << u":/glyphs/connect.bmp"_s << 32 << 32 << QRgb(0xFFFFFF) << QPoint(1, 1)
        << QRgb(0x000000);
    QTest::newRow("disconnect, one cell on white, no cable below the keyboard")
        << u":/glyphs/disconnect.bmp"_s << 32 << 32 << QRgb(0xFFFFFF) << QPoint(8, 21)
        << QRgb(0xFFFFFF);
    QTest::newRow("exit, two cells on olive, door leaf outline")
        << u":/glyphs/exit.bmp"_s << 32 << 16 << QRgb(0x808000) << QPoint(2, 1) << QRgb(0x000000);
    // The point is in the top row, and the one of the next picture, (7, 15), in the bottom row: an
    // image read upside down would fail on either.
    QTest::newRow("relay on, two cells on olive, ray above the bulb")
        << u":/glyphs/relay-on.bmp"_s << 32 << 16 << QRgb(0x808000) << QPoint(7, 0)
        << QRgb(0xFFFF00);
    QTest::newRow("relay off, two cells on olive, contact at the bottom")
        << u":/glyphs/relay-off.bmp"_s << 32 << 16 << QRgb(0x808000) << QPoint(7, 15)
        << QRgb(0xBFBFBF);
}

void tst_Glyphs::bitmapFormat()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRgb, transparent);
    QFETCH(QPoint, drawn);
    QFETCH(QRgb, drawnColour);

    const QByteArray bmp = readResource(path);
    QVERIFY2(!bmp.isEmpty(), qPrintable(u"resource %1 is missing"_s.arg(path)));
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    const int rowBytes = 16; // 32 pixels of 4 bits, already a multiple of 4
    // 118 is the file header of 14 bytes, the info header of 40 and the palette of 16 x 4. A
    // picture 32 rows high comes to 118 + 512 = 630 bytes, one of 16 rows to 374. The field and
    // the real length are checked separately.
    QCOMPARE(u32At(bmp, 2), quint32(118 + rowBytes * height));
    QCOMPARE(bmp.size(), 118 + rowBytes * height);
    QCOMPARE(u32At(bmp, 10), 118u); // pixels right after the 16 palette entries
    QCOMPARE(u32At(bmp, 14), 40u); // BITMAPINFOHEADER
    // Width and height are signed in this header: a negative height would mean that the top row is
    // stored first, and the cast would show it as such.
    QCOMPARE(qint32(u32At(bmp, 18)), width);
    QCOMPARE(qint32(u32At(bmp, 22)), height); // positive: bottom row first
    QCOMPARE(u16At(bmp, 26), quint16(1));
    QCOMPARE(u16At(bmp, 28), quint16(4));
    QCOMPARE(u32At(bmp, 30), 0u); // BI_RGB
    // 0 means the full palette of the bit depth, which for 4 bits is 16 entries, so both values
    // describe the same table.
    const quint32 coloursUsed = u32At(bmp, 46);
    QVERIFY(coloursUsed == 0 || coloursUsed == 16);
    // The palette starts at 54, right after the headers of 14 and 40 bytes.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(paletteEntryAt(bmp, 54 + 4 * i), kExpectedPalette[i]);

    // The first stored row is the bottom one; its high nibble is the bottom-left pixel.
    const int bottomLeftIndex = quint8(bmp.at(118)) >> 4;
    QCOMPARE(kExpectedPalette[bottomLeftIndex], transparent);

    // The same facts once more through Qt's own reader, which counts rows from the top: the first
    // stored row is now row height - 1.
    QImage image;
    QVERIFY(image.load(path));
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.pixel(0, height - 1) & 0xFFFFFF, transparent);
    QCOMPARE(image.pixel(drawn) & 0xFFFFFF, drawnColour);
}

void tst_Glyphs::disconnectIsConnectWithoutCables()
{
    const QImage connect(u":/glyphs/connect.bmp"_s);
    const QImage disconnect(u":/glyphs/disconnect.bmp"_s);
    QCOMPARE(connect.size(), QSize(32, 32));
    QCOMPARE(disconnect.size(), QSize(32, 32));
    int cablePixels = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb was = connect.pixel(x, y) & 0xFFFFFF;
            const QRgb is = disconnect.pixel(x, y) & 0xFFFFFF;
            // From here on the pixel is a difference, and the one kind allowed is black in the
            // first picture and white in the second. The position serves as the message when it is
            // another.
            if (was == is)
                continue;
            const QByteArray where = QByteArray::number(x) + ',' + QByteArray::number(y);
            QVERIFY2(was == 0x000000, where.constData()); // the cables are black
            QVERIFY2(is == 0xFFFFFF, where.constData()); // and left out as white
            ++cablePixels;
        }
    }
    // Without a lower limit two identical pictures would pass, since the loop would find nothing
    // to object to.
    QVERIFY2(cablePixels >= 10, QByteArray::number(cablePixels).constData());
}

// Walks through the file in the order of its parts: a header of 6 bytes, one directory entry of
// 16, then the bitmap with its info header, palette, colour rows and mask rows.
void tst_Glyphs::iconHasFourBitImageAndMask()
{
    const QByteArray ico = readResource(u":/icons/mainicon.ico"_s);
    QVERIFY2(!ico.isEmpty(), "resource :/icons/mainicon.ico is missing");
    QCOMPARE(u16At(ico, 0), quint16(0));
    QCOMPARE(u16At(ico, 2), quint16(1)); // icon
    QCOMPARE(u16At(ico, 4), quint16(1)); // one image
    // One byte each for width, height and number of colours, then at 12 the bits per pixel, all
    // from the directory entry.
    QCOMPARE(quint8(ico.at(6)), quint8(32));
    QCOMPARE(quint8(ico.at(7)), quint8(32));
    QCOMPARE(quint8(ico.at(8)), quint8(16));
    QCOMPARE(u16At(ico, 12), quint16(4));
    // header 40, palette 64, colour bits 32 x 16 bytes, mask 32 x 4 bytes
    QCOMPARE(u32At(ico, 14), 744u);
    // The image begins right behind header and entry, 6 + 16 = 22, and its 744 bytes run to the
    // end of the file.
    QCOMPARE(u32At(ico, 18), 22u);
    QCOMPARE(ico.size(), 22 + 744);
    QCOMPARE(u32At(ico, 22), 40u);
    QCOMPARE(u32At(ico, 26), 32u);
    QCOMPARE(u32At(ico, 30), 64u); // colour rows and mask rows
    QCOMPARE(u16At(ico, 36), quint16(4));
    QCOMPARE(u32At(ico, 38), 0u);
    // The palette follows the info header: 22 + 40 = 62.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(paletteEntryAt(ico, 62 + 4 * i), kExpectedPalette[i]);

    // Comes to 638: start of the image, info header, palette and 32 colour rows of 16 bytes.
    const int maskStart = 22 + 40 + 64 + 512;
    // The mask's last stored row is the top one: its first and last pixels are
    // the corners outside the disc; the middle row's centre is opaque.
    const int topRow = maskStart + 31 * 4;
    // A set mask bit means transparent, and the highest bit of a byte is its leftmost pixel. So
    // 0x80 in the first byte is x = 0, and 0x01 in the fourth is x = 31.
    QCOMPARE(quint8(ico.at(topRow)) & 0x80, 0x80);
    QCOMPARE(quint8(ico.at(topRow + 3)) & 0x01, 0x01);
    // Rows are stored from the bottom, so stored row 16 is y = 15 from the top; the high bit of
    // its third byte is x = 16.
    const int middleRow = maskStart + 16 * 4;
    QCOMPARE(quint8(ico.at(middleRow + 2)) & 0x80, 0);

    QImage image;
    QVERIFY(image.load(u":/icons/mainicon.ico"_s));
    QCOMPARE(image.size(), QSize(32, 32));
    // Qt turns the mask into alpha: a masked corner has to be fully transparent and the middle
    // fully opaque.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
}

void tst_Glyphs::iconPngShowsTheIcosPixels()
{
    // The window icon is read from the PNG; the ICO is the one installed
    // for Windows-style tools. Both show the same 32 x 32 picture.
    const QImage ico = QImage(u":/icons/mainicon.ico"_s).convertToFormat(QImage::Format_ARGB32);
    const QImage png = QImage(u":/icons/mainicon-32.png"_s).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(png.size(), QSize(32, 32));
    // Both were brought to ARGB32 first, so the comparison is of pixels and not of the formats the
    // two readers happen to choose.
    QCOMPARE(png, ico);
}

void tst_Glyphs::readPixelArtReadsEveryPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Connect picture (BMP)") << u":/glyphs/connect.bmp"_s << QSize(32, 32);
    QTest::newRow("Exit picture (BMP)") << u":/glyphs/exit.bmp"_s << QSize(32, 16);
    QTest::newRow("relay On picture (BMP)") << u":/glyphs/relay-on.bmp"_s << QSize(32, 16);
    QTest::newRow("window icon (PNG)") << u":/icons/mainicon-32.png"_s << QSize(32, 32);
}

void tst_Glyphs::readPixelArtReadsEveryPicture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // Read with its format named, it is the picture Qt finds by itself.
    const QImage picture = ReadPixelArt(path);
    QCOMPARE(picture.size(), size);
    // Converted on both sides, since the two ways of loading are to agree on pixels, alpha
    // included, and not on the storage format.
    QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32),
        QImage(path).convertToFormat(QImage::Format_ARGB32));
}

void tst_Glyphs::iconPngIsTransparentOutsideTheDisc()
{
    QImage image;
    QVERIFY(image.load(u":/icons/mainicon-32.png"_s));
    QCOMPARE(image.size(), QSize(32, 32));
    // Asked before the corners, because an image without an alpha channel reports its pixels as
    // opaque.
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
    // The teal of the disc, left of the column.
    QCOMPARE(image.pixel(3, 16), qRgb(0, 128, 128));
}

namespace {

// Brings a grabbed or rendered image to plain device pixels: one format, and a ratio of 1 in place
// of that of the screen it was taken from.
QImage pixelsOf(const QImage &image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    pixels.setDevicePixelRatio(1.0);
    return pixels;
}

// Ignores alpha, as the table has none.
bool inPalette(QRgb colour)
{
    for (const QRgb entry : kExpectedPalette) {
        if ((colour & 0xFFFFFF) == entry)
            return true;
    }
    return false;
}

} // namespace

void tst_Glyphs::buttonPictureAtScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("multiple");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<QSize>("buttonSize");
    QTest::addColumn<bool>("enabled");

    struct Picture {
        const char *name;
        const char *path;
        int numGlyphs;
        QSize buttonSize;
    };
    const Picture pictures[] = {
        { "connect", ":/glyphs/connect.bmp", 1, { 49, 33 } },
        { "exit", ":/glyphs/exit.bmp", 2, { 25, 33 } },
        { "relay on", ":/glyphs/relay-on.bmp", 2, { 23, 22 } },
        { "relay off", ":/glyphs/relay-off.bmp", 2, { 23, 22 } },
    };
    // Each pixel of a picture becomes a square of this many device pixels.
    const std::pair<qreal, int> scales[] = { { 1.0, 1 }, { 1.25, 1 }, { 1.5, 1 }, { 2.0, 2 } };
    // The picture grows by whole multiples only, rounded down: at 1.25 and 1.5 it keeps its size,
    // at 2.0 a pixel becomes a 2 x 2 square. Uneven scaling would make some pixels wider than
    // others.
    for (const auto &[scale, multiple] : scales) {
        for (const Picture &picture : pictures) {
            for (const bool enabled : { true, false }) {
                // A bitmap with a single cell has no embossed version to compare with, so
                // "connect" is tested enabled only. That makes 7 rows for a scale and 28 in all.
                if (!enabled && picture.numGlyphs < 2)
                    continue;
                const QString name = u"%1 %2 %3"_s.arg(scale).arg(QString::fromLatin1(picture.name),
                    enabled ? u"enabled"_s : u"disabled (embossed cell)"_s);
                QTest::newRow(qPrintable(name))
                    << scale << multiple << QString::fromLatin1(picture.path) << picture.numGlyphs
                    << picture.buttonSize << enabled;
            }
        }
    }
}

// The button shows its face everywhere but on the picture; the picture is
// the bitmap's cell with each pixel a block of multiple x multiple device
// pixels, centred, its transparent pixels showing the face.
void tst_Glyphs::buttonPictureAtScale()
{
    QFETCH(qreal, scale);
    QFETCH(int, multiple);
    QFETCH(QString, path);
    QFETCH(int, numGlyphs);
    QFETCH(QSize, buttonSize);
    QFETCH(bool, enabled);

    const QImage bitmap(path);
    QVERIFY(!bitmap.isNull());
    // The bottom-left pixel of the whole bitmap names the transparent colour, for the second cell
    // as well as for the first.
    const QRgb transparent = bitmap.pixel(0, bitmap.height() - 1);
    const int cellWidth = bitmap.width() / numGlyphs;
    // The enabled cell starts at x = 0, the disabled one right after it: at x = 16 for a bitmap 32
    // wide with two cells.
    const QImage cell = bitmap.copy(enabled ? 0 : cellWidth, 0, cellWidth, bitmap.height());

    QWidget window;
    // Set on the window before the buttons are made and grabbed, as its children take their scale
    // from it.
    window.setScreen(scaledscreens::screenOfScale(scale));
    TSpeedButton button(&window);
    button.resize(buttonSize);
    button.setGlyph(bitmap, numGlyphs);
    button.setEnabled(enabled);
    // A twin without a picture, same in size and state. Its pixels are the expected background, so
    // the test need not know how border and face are drawn.
    TSpeedButton bare(&window);
    bare.resize(buttonSize);
    bare.setEnabled(enabled);

    const QImage shown = pixelsOf(button.grab().toImage());
    const QImage face = pixelsOf(bare.grab().toImage());
    // Rounded to whole device pixels: 49 x 33 at 1.25 is 61.25 x 41.25 and becomes 61 x 41.
    const QSize device(qRound(buttonSize.width() * scale), qRound(buttonSize.height() * scale));
    // Both sizes have to hold before the loop reads the two images at the same coordinates.
    QCOMPARE(shown.size(), device);
    QCOMPARE(face.size(), device);

    // Centred in device pixels, with an odd remainder rounded down. "connect" at 1.25 starts at
    // ((61 - 32) / 2, (41 - 32) / 2) = (14, 4); at 2.0 it is 64 wide on 98 x 66 and starts at (17,
    // 1).
    const QRect picture((device.width() - cellWidth * multiple) / 2,
        (device.height() - cell.height() * multiple) / 2, cellWidth * multiple,
        cell.height() * multiple);
    QStringList wrong;
    int drawn = 0;
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            QRgb expected = face.pixel(x, y);
            if (picture.contains(x, y)) {
                // Division maps a block back to its one source pixel: with a multiple of 2,
                // offsets 0 and 1 both give column 0. contains() has ruled out negative offsets.
                const QRgb source
                    = cell.pixel((x - picture.left()) / multiple, (y - picture.top()) / multiple);
                if (source != transparent) {
                    // The embossed cell, too, may use just the sixteen colours.
                    QVERIFY(inPalette(source));
                    // The grabbed image is ARGB32, so an expected picture pixel needs full alpha
                    // to compare equal.
                    expected = source | 0xFF000000u;
                    ++drawn;
                }
            }
            if (shown.pixel(x, y) != expected && wrong.size() < 10)
                wrong << u"%1,%2 is %3, expected %4"_s.arg(x).arg(y).arg(
                    QString::number(shown.pixel(x, y), 16), QString::number(expected, 16));
        }
    }
    QCOMPARE(wrong, QStringList());
    // Demands at least 20 drawn pixels of the bitmap, each counted multiple x multiple times, so
    // 80 at scale 2. A cell that is transparent throughout would otherwise pass as a bare face.
    QVERIFY(drawn >= 20 * multiple * multiple);
}

void tst_Glyphs::iconAtSize_data()
{
    // The multiple is side / 32 rounded down, and the margin is half of what is left over: for 80
    // it is 80 / 32 = 2 and (80 - 64) / 2 = 8.
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("multiple");
    QTest::addColumn<int>("margin");
    QTest::newRow("32 at scale 1: the picture itself") << 32 << 1 << 0;
    QTest::newRow("40 at scale 1.25: 1 x, centred") << 40 << 1 << 4;
    QTest::newRow("48 at scale 1.5: 1 x, centred") << 48 << 1 << 8;
    QTest::newRow("64 at scale 2: 2 x") << 64 << 2 << 0;
    QTest::newRow("80 at scale 2.5: 2 x, centred") << 80 << 2 << 8;
}

void tst_Glyphs::iconAtSize()
{
    QFETCH(int, side);
    QFETCH(int, multiple);
    QFETCH(int, margin);
    const QImage picture = QImage(u":/icons/mainicon.ico"_s).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(32, 32));

    const QIcon icon = PixelArtIcon(u":/icons/mainicon.ico"_s);
    // With a ratio of 1.0 the size asked for is already in device pixels, whatever the screen of
    // the test run.
    const QImage shown = pixelsOf(icon.pixmap(QSize(side, side), 1.0).toImage());
    QCOMPARE(shown.size(), QSize(side, side));
    QStringList wrong;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The margin is tested before the division because integer division rounds towards
            // zero: at x = 7 with margin 8 and multiple 2, -1 / 2 would be 0 and pass for the
            // first column. On the far side x = 72 gives 32, which the next check rejects.
            const int px = x < margin ? -1 : (x - margin) / multiple;
            const int py = y < margin ? -1 : (y - margin) / multiple;
            const bool inside = px >= 0 && py >= 0 && px < 32 && py < 32;
            const QRgb expected = inside ? picture.pixel(px, py) : qRgba(0, 0, 0, 0);
            const QRgb got = shown.pixel(x, y);
            // Fully transparent pixels may carry any colour.
            const bool same = got == expected || (qAlpha(got) == 0 && qAlpha(expected) == 0);
            if (!same && wrong.size() < 10)
                wrong << u"%1,%2 is %3, expected %4"_s.arg(x).arg(y).arg(
                    QString::number(got, 16), QString::number(expected, 16));
        }
    }
    QCOMPARE(wrong, QStringList());
}

// Takes the place of the usual QTEST_MAIN, since buttonPictureAtScale() asks for screens of
// different scales.
SCALED_SCREENS_TEST_MAIN(tst_Glyphs)
#include "tst_glyphs.moc"
