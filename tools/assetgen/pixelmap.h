#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>

// The 16 colours of a 4-bit picture, in palette order. The two greys are 127
// and 191 on every channel, as the panel's pictures have always had them.
inline constexpr std::array<QRgb, 16> kPalette = {
    qRgb(0, 0, 0), // black
    qRgb(128, 0, 0), // maroon
    qRgb(0, 128, 0), // green
    qRgb(128, 128, 0), // olive
    qRgb(0, 0, 128), // navy
    qRgb(128, 0, 128), // purple
    qRgb(0, 128, 128), // teal
    qRgb(127, 127, 127), // dark grey
    qRgb(191, 191, 191), // light grey
    qRgb(255, 0, 0), // red
    qRgb(0, 255, 0), // lime
    qRgb(255, 255, 0), // yellow
    qRgb(0, 0, 255), // blue
    qRgb(255, 0, 255), // fuchsia
    qRgb(0, 255, 255), // aqua
    qRgb(255, 255, 255), // white
};

// The character that stands for each palette index in a map, and the one for
// a transparent pixel (only in maps of pictures that carry a mask).
inline constexpr char kLegend[] = "#mg-nptdlrGybfc.";
inline constexpr char kTransparentCharacter = '_';
inline constexpr quint8 kTransparent = 16;

// A picture read from a text map: one palette index (or kTransparent) per
// pixel, row by row from the top.
class PixelMap {
public:
    PixelMap() = default;
    PixelMap(QSize size, QByteArray pixels)
        : m_size(size)
        , m_pixels(std::move(pixels))
    {
    }

    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    quint8 at(int x, int y) const { return quint8(m_pixels.at(y * m_size.width() + x)); }
    bool isTransparent(int x, int y) const { return at(x, y) == kTransparent; }

private:
    QSize m_size;
    QByteArray m_pixels;
};

// Reads a map from text. Lines starting with ';' and empty lines are
// skipped; every other line is one row of pixels. The map must have exactly
// the expected size. On failure it returns an empty map and sets *error to a
// message of the form "<fileName>:<line>: <what is wrong>".
PixelMap parsePixelMap(const QByteArray &text, const QString &fileName, QSize expectedSize,
    bool allowTransparent, QString *error);
