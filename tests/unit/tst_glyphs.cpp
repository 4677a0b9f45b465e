#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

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
};

namespace {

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

QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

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

QRgb paletteEntryAt(const QByteArray &bytes, int offset)
{
    return quint32(quint8(bytes.at(offset + 2))) << 16 | quint32(quint8(bytes.at(offset + 1))) << 8
        | quint8(bytes.at(offset));
}

} // namespace

void tst_Glyphs::init()
{
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_qs));
}

void tst_Glyphs::bitmapFormat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRgb>("transparent");
    // One drawn pixel of each picture, which also tells the top from the bottom.
    QTest::addColumn<QPoint>("drawn");
    QTest::addColumn<QRgb>("drawnColour");
    QTest::newRow("connect, one cell on white, monitor outline")
        << u":/glyphs/connect.bmp"_qs << 32 << 32 << QRgb(0xFFFFFF) << QPoint(1, 1)
        << QRgb(0x000000);
    QTest::newRow("disconnect, one cell on white, no cable below the keyboard")
        << u":/glyphs/disconnect.bmp"_qs << 32 << 32 << QRgb(0xFFFFFF) << QPoint(8, 21)
        << QRgb(0xFFFFFF);
    QTest::newRow("exit, two cells on olive, door leaf outline")
        << u":/glyphs/exit.bmp"_qs << 32 << 16 << QRgb(0x808000) << QPoint(2, 1) << QRgb(0x000000);
    QTest::newRow("relay on, two cells on olive, ray above the bulb")
        << u":/glyphs/relay-on.bmp"_qs << 32 << 16 << QRgb(0x808000) << QPoint(7, 0)
        << QRgb(0xFFFF00);
    QTest::newRow("relay off, two cells on olive, contact at the bottom")
        << u":/glyphs/relay-off.bmp"_qs << 32 << 16 << QRgb(0x808000) << QPoint(7, 15)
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
    QVERIFY2(!bmp.isEmpty(), qPrintable(u"resource %1 is missing"_qs.arg(path)));
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    const int rowBytes = 16; // 32 pixels of 4 bits, already a multiple of 4
    QCOMPARE(u32At(bmp, 2), quint32(118 + rowBytes * height));
    QCOMPARE(bmp.size(), 118 + rowBytes * height);
    QCOMPARE(u32At(bmp, 10), 118u); // pixels right after the 16 palette entries
    QCOMPARE(u32At(bmp, 14), 40u); // BITMAPINFOHEADER
    QCOMPARE(qint32(u32At(bmp, 18)), width);
    QCOMPARE(qint32(u32At(bmp, 22)), height); // positive: bottom row first
    QCOMPARE(u16At(bmp, 26), quint16(1));
    QCOMPARE(u16At(bmp, 28), quint16(4));
    QCOMPARE(u32At(bmp, 30), 0u); // BI_RGB
    const quint32 coloursUsed = u32At(bmp, 46);
    QVERIFY(coloursUsed == 0 || coloursUsed == 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(paletteEntryAt(bmp, 54 + 4 * i), kExpectedPalette[i]);

    // The first stored row is the bottom one; its high nibble is the bottom-left pixel.
    const int bottomLeftIndex = quint8(bmp.at(118)) >> 4;
    QCOMPARE(kExpectedPalette[bottomLeftIndex], transparent);

    QImage image;
    QVERIFY(image.load(path));
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.pixel(0, height - 1) & 0xFFFFFF, transparent);
    QCOMPARE(image.pixel(drawn) & 0xFFFFFF, drawnColour);
}

void tst_Glyphs::disconnectIsConnectWithoutCables()
{
    const QImage connect(u":/glyphs/connect.bmp"_qs);
    const QImage disconnect(u":/glyphs/disconnect.bmp"_qs);
    QCOMPARE(connect.size(), QSize(32, 32));
    QCOMPARE(disconnect.size(), QSize(32, 32));
    int cablePixels = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb was = connect.pixel(x, y) & 0xFFFFFF;
            const QRgb is = disconnect.pixel(x, y) & 0xFFFFFF;
            if (was == is)
                continue;
            const QByteArray where = QByteArray::number(x) + ',' + QByteArray::number(y);
            QVERIFY2(was == 0x000000, where.constData()); // the cables are black
            QVERIFY2(is == 0xFFFFFF, where.constData()); // and left out as white
            ++cablePixels;
        }
    }
    QVERIFY2(cablePixels >= 10, QByteArray::number(cablePixels).constData());
}

void tst_Glyphs::iconHasFourBitImageAndMask()
{
    const QByteArray ico = readResource(u":/icons/mainicon.ico"_qs);
    QVERIFY2(!ico.isEmpty(), "resource :/icons/mainicon.ico is missing");
    QCOMPARE(u16At(ico, 0), quint16(0));
    QCOMPARE(u16At(ico, 2), quint16(1)); // icon
    QCOMPARE(u16At(ico, 4), quint16(1)); // one image
    QCOMPARE(quint8(ico.at(6)), quint8(32));
    QCOMPARE(quint8(ico.at(7)), quint8(32));
    QCOMPARE(quint8(ico.at(8)), quint8(16));
    QCOMPARE(u16At(ico, 12), quint16(4));
    // header 40, palette 64, colour bits 32 x 16 bytes, mask 32 x 4 bytes
    QCOMPARE(u32At(ico, 14), 744u);
    QCOMPARE(u32At(ico, 18), 22u);
    QCOMPARE(ico.size(), 22 + 744);
    QCOMPARE(u32At(ico, 22), 40u);
    QCOMPARE(u32At(ico, 26), 32u);
    QCOMPARE(u32At(ico, 30), 64u); // colour rows and mask rows
    QCOMPARE(u16At(ico, 36), quint16(4));
    QCOMPARE(u32At(ico, 38), 0u);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(paletteEntryAt(ico, 62 + 4 * i), kExpectedPalette[i]);

    const int maskStart = 22 + 40 + 64 + 512;
    // The mask's last stored row is the top one: its first and last pixels are
    // the corners outside the disc; the middle row's centre is opaque.
    const int topRow = maskStart + 31 * 4;
    QCOMPARE(quint8(ico.at(topRow)) & 0x80, 0x80);
    QCOMPARE(quint8(ico.at(topRow + 3)) & 0x01, 0x01);
    const int middleRow = maskStart + 16 * 4;
    QCOMPARE(quint8(ico.at(middleRow + 2)) & 0x80, 0);

    QImage image;
    QVERIFY(image.load(u":/icons/mainicon.ico"_qs));
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
}

void tst_Glyphs::iconPngIsTransparentOutsideTheDisc()
{
    QImage image;
    QVERIFY(image.load(u":/icons/mainicon-32.png"_qs));
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
    // The teal of the disc, left of the column.
    QCOMPARE(image.pixel(3, 16), qRgb(0, 128, 128));
}

QTEST_MAIN(tst_Glyphs)
#include "tst_glyphs.moc"
