#pragma once

#include <QtGlobal>

// The kind of a bevel: none, sunk into the surface, standing out of it, or a
// plain space. Stored in one byte, as the layouts write it.
enum TBevelCut : quint8 { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };
