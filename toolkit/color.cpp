/*
 * Resolves system colours through a palette and unpacks plain ones from their bytes.
 */
#include "toolkit/color.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    // clMaroon, 0x000080, has 0x80 in its red byte and gives QColor(128, 0, 0).
    if (!IsSystemColor(color))
        return QColor(PlainColorRgb(color));
    switch (color) {
    case clWindowText:
        return palette.color(QPalette::WindowText);
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clBtnShadow:
        return palette.color(QPalette::Dark);
    case clBtnHighlight:
        return palette.color(QPalette::Light);
    default:
        return QColor(Qt::black);
    }
}

QColor ColorToQColor(TColor color)
{
    // Fetched on each call, so a palette change shows in the next result.
    return ColorToQColor(color, QGuiApplication::palette());
}
