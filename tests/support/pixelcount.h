#pragma once

#include <QImage>
#include <QRect>

// How many pixels of a screenshot's area have exactly this colour: the
// panel's colours (lime, red, maroon) are pure, so a count tells whether a
// label or a lamp shows them.
inline int countPixels(const QImage &image, const QRect &area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}
