#pragma once

#include <QtGlobal>
#include <QtGui/qrgb.h>

class QColor;
class QPalette;

// A colour as the stored layout writes it: either an RGB value (red in the
// lowest byte, then green, then blue, top byte 0) or, with the top bit set, a
// reference to a system colour whose index sits in the low bits.
using TColor = quint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;

constexpr bool IsSystemColor(TColor color)
{
    return (color & clSystemColor) != 0;
}

// Resolves a colour to the RGB value it stands for now. System colours come
// from the given palette (the application's when none is given), so the panel
// follows the desktop's colours; unknown system indexes resolve to black.
QColor ColorToQColor(TColor color);
QColor ColorToQColor(TColor color, const QPalette &palette);

// The RGB value of a plain colour (not a system colour).
constexpr QRgb PlainColorRgb(TColor color)
{
    return qRgb(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}
