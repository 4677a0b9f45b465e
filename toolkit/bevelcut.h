#pragma once

#include "toolkit/color.h"

#include <QtGlobal>

// The kind of a bevel: none, sunk into the surface, standing out of it, or a
// plain space. Stored in one byte, as the layouts write it.
enum TBevelCut : quint8 { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };

// The light colour (top and left edges) and the dark colour (bottom and
// right edges) of a bevel of the given kind.
struct TBevelColors {
    TColor light;
    TColor dark;
};
TBevelColors BevelColors(TBevelCut kind);
