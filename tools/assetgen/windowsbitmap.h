#pragma once

#include <QByteArray>

class PixelMap;
class QImage;

// Encoders for the Windows picture formats the panel carries. Both write
// 4-bit pixels against kPalette, bottom row first, rows padded to 4 bytes.

// A BMP file: file header, BITMAPINFOHEADER, the 16 palette entries and the
// uncompressed (BI_RGB) pixels. The map must not hold transparent pixels.
QByteArray encodeBmp(const PixelMap &map);

// An ICO file with one image: the 4-bit colour bits followed by the 1-bit AND
// mask, whose set bits mark the transparent pixels (their colour bits are 0).
QByteArray encodeIco(const PixelMap &map);

// The map as a 32-bit image, transparent pixels with alpha 0.
QImage toImage(const PixelMap &map);
