#include "toolkit/displayscale.h"

#include <QGuiApplication>

#include <cmath>

void UseDesktopScale()
{
    // Qt 6 passes fractional factors through by default; saying so keeps it
    // that way should a default or a platform plugin change.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

int WholePixelMultiple(qreal scale)
{
    // A scale computed as 192 / 96 or read as "2" may come out a hair
    // below the whole number it stands for.
    const qreal whole = std::floor(scale + 1e-6);
    return whole < 1 ? 1 : int(whole);
}
