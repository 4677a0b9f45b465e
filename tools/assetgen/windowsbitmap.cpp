/*
 * Serialises a PixelMap byte by byte into BMP and ICO data, and also converts it to a QImage. Both
 * encoders compute their sizes first, because the headers that hold them precede the pixels, then
 * append header, palette and colour bits through shared helpers to one growing buffer. The sizes
 * and the appended bytes must stay in step: a change to a helper's output needs the same change in
 * the constants or sums.
 */
#include "windowsbitmap.h"

#include "pixelmap.h"

#include <QImage>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPaletteSize = 16 * 4;

// Low byte first, as the Windows formats require, whatever the byte order of the host.
void appendU16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void appendU32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char(value >> shift & 0xFF));
}

// Rounds up to whole 32-bit words: 17 pixels of 4 bits are 68 bits, (68 + 31) / 32 is 3 words, so
// 12 bytes.
int paddedRowBytes(int bits)
{
    return (bits + 31) / 32 * 4;
}

// BITMAPINFOHEADER. An icon's header counts the colour rows and the mask rows
// together, hence the separate height.
void appendInfoHeader(QByteArray &out, int width, int height, quint32 imageBytes)
{
    appendU32(out, kInfoHeaderSize);
    appendU32(out, quint32(width));
    appendU32(out, quint32(height));
    appendU16(out, 1); // planes
    appendU16(out, 4); // bits per pixel
    appendU32(out, 0); // BI_RGB
    appendU32(out, imageBytes);
    appendU32(out, 0); // horizontal resolution
    appendU32(out, 0); // vertical resolution
    appendU32(out, 16); // colours used
    appendU32(out, 0); // colours important: all
}

void appendPalette(QByteArray &out)
{
    // Entries are stored blue, green, red and a zero byte, the reverse of the order in qRgb.
    for (const QRgb colour : kPalette) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append('\0');
    }
}

void appendColourBits(QByteArray &out, const PixelMap &map)
{
    const int rowBytes = paddedRowBytes(map.width() * 4);
    for (int y = map.height() - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < map.width(); ++x) {
            // kTransparent is 16 and does not fit in four bits; unreplaced, it would spill into
            // the neighbouring pixel.
            const quint8 index = map.isTransparent(x, y) ? 0 : map.at(x, y);
            // The left pixel of a pair takes the high nibble: indices 9 and 4 make 0x94. The row
            // starts zeroed, so OR is enough and an odd width leaves the last nibble 0.
            row[x / 2] = char(quint8(row.at(x / 2)) | (x % 2 == 0 ? index << 4 : index));
        }
        out.append(row);
    }
}

void appendMaskBits(QByteArray &out, const PixelMap &map)
{
    const int rowBytes = paddedRowBytes(map.width());
    for (int y = map.height() - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < map.width(); ++x) {
            if (map.isTransparent(x, y))
                row[x / 8] = char(quint8(row.at(x / 8)) | 0x80 >> x % 8);
        }
        out.append(row);
    }
}

} // namespace

QByteArray encodeBmp(const PixelMap &map)
{
    const auto imageBytes = quint32(paddedRowBytes(map.width() * 4) * map.height());
    // 14 + 40 + 64 = 118, the distance from the start of the file to the first pixel.
    const quint32 pixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
    QByteArray out;
    out.append("BM");
    appendU32(out, pixelOffset + imageBytes);
    appendU32(out, 0); // reserved
    appendU32(out, pixelOffset);
    appendInfoHeader(out, map.width(), map.height(), imageBytes);
    appendPalette(out);
    appendColourBits(out, map);
    return out;
}

QByteArray encodeIco(const PixelMap &map)
{
    constexpr int kDirectorySize = 6;
    constexpr int kEntrySize = 16;
    // For 32 by 32 pixels, colour rows take 16 bytes and mask rows 4, so 20 * 32 = 640.
    const auto imageBytes
        = quint32((paddedRowBytes(map.width() * 4) + paddedRowBytes(map.width())) * map.height());
    const quint32 resourceBytes = kInfoHeaderSize + kPaletteSize + imageBytes;

    QByteArray out;
    appendU16(out, 0); // reserved
    appendU16(out, 1); // type: icon
    appendU16(out, 1); // one image
    // The directory stores 256 as 0; our icon is far smaller.
    out.append(char(map.width() & 0xFF));
    out.append(char(map.height() & 0xFF));
    out.append(char(16)); // colours
    out.append('\0'); // reserved
    appendU16(out, 1); // planes
    appendU16(out, 4); // bits per pixel
    appendU32(out, resourceBytes);
    appendU32(out, kDirectorySize + kEntrySize);
    // The height is doubled here but not in the directory entry, which gives the visible height.
    appendInfoHeader(out, map.width(), map.height() * 2, imageBytes);
    appendPalette(out);
    appendColourBits(out, map);
    appendMaskBits(out, map);
    return out;
}

QImage toImage(const PixelMap &map)
{
    QImage image(map.size(), QImage::Format_ARGB32);
    for (int y = 0; y < map.height(); ++y) {
        // The transparency test must come first, since index 16 lies past the end of kPalette.
        for (int x = 0; x < map.width(); ++x)
            image.setPixel(
                x, y, map.isTransparent(x, y) ? qRgba(0, 0, 0, 0) : kPalette[map.at(x, y)]);
    }
    return image;
}
