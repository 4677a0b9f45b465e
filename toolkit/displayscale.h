#pragma once

#include <QtGlobal>

// The desktop's display scale, as Qt takes it from Xft.dpi (120 dots per
// inch give 1.25), QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS or a Wayland
// output's scale. Qt then scales every position, size and font of the window
// together; the controls that draw their own pixels (the LED, the pictures on
// the buttons) work in device pixels.

// Keeps fractional scales as the desktop gives them. Must run before the
// application object exists. QT_SCALE_FACTOR_ROUNDING_POLICY, when the user
// sets it, still has the last word.
void UseDesktopScale();

// How many device pixels each pixel of a picture takes at this scale: the
// largest whole number not above it, and at least 1. Pixel art enlarged by a
// whole number keeps every pixel a sharp square; 1.25 or 1.5 would make some
// pixels one device pixel wide and others two.
int WholePixelMultiple(qreal scale);
