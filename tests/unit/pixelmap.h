#pragma once

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStringList>

// Pictures of expected pixels as rows of characters, one character a pixel:
//   .  button face (the erased background)   h  button highlight   s  button shadow
//   R  red   M  maroon   g  gray   W  white   B  black   n  navy   b  blue
// The system colours are pinned by UsePinnedPalette(), so that the
// pictures hold whatever the desktop's palette is.
namespace pixelmap {

inline QRgb faceColor()
{
    return qRgb(0xD4, 0xD0, 0xC8);
}
inline QRgb highlightColor()
{
    return qRgb(0xE8, 0xE8, 0xE8);
}
inline QRgb shadowColor()
{
    return qRgb(0x40, 0x40, 0x40);
}

inline void UsePinnedPalette()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, QColor(faceColor()));
    palette.setColor(QPalette::Light, QColor(highlightColor()));
    palette.setColor(QPalette::Dark, QColor(shadowColor()));
    QApplication::setPalette(palette);
}

inline const QHash<QRgb, QChar> &legend()
{
    static const QHash<QRgb, QChar> table = {
        { faceColor(), QLatin1Char('.') },
        { highlightColor(), QLatin1Char('h') },
        { shadowColor(), QLatin1Char('s') },
        { qRgb(255, 0, 0), QLatin1Char('R') },
        { qRgb(128, 0, 0), QLatin1Char('M') },
        { qRgb(128, 128, 128), QLatin1Char('g') },
        { qRgb(255, 255, 255), QLatin1Char('W') },
        { qRgb(0, 0, 0), QLatin1Char('B') },
        { qRgb(0, 0, 128), QLatin1Char('n') },
        { qRgb(0, 0, 255), QLatin1Char('b') },
    };
    return table;
}

inline QChar charAt(const QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return QLatin1Char('#');
    return legend().value(image.pixel(x, y) | 0xFF000000u, QLatin1Char('?'));
}

// The image as a picture; '?' marks a colour outside the legend.
inline QStringList toRows(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += charAt(image, x, y);
        rows << row;
    }
    return rows;
}

// Pixels named as "x,y=c x,y=c ..."; gives "x,y=c" for each pixel that
// differs, so a QCOMPARE with an empty list shows every wrong pixel.
inline QStringList wrongPixels(const QImage &image, const QString &probes)
{
    QStringList wrong;
    for (const QString &probe : probes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = probe.split(QLatin1Char('='));
        const QStringList xy = parts.value(0).split(QLatin1Char(','));
        const int x = xy.value(0).toInt();
        const int y = xy.value(1).toInt();
        const QChar got = charAt(image, x, y);
        if (parts.value(1) != QString(got))
            wrong << QStringLiteral("%1,%2=%3 (expected %4)")
                         .arg(x)
                         .arg(y)
                         .arg(got)
                         .arg(parts.value(1));
    }
    return wrong;
}

} // namespace pixelmap
