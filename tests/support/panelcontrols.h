#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The panel window's size and place, and where its controls lie: client
// coordinates at scale 1, the middle of each control for clicks, the whole
// control for looking at it.

constexpr QSize panelClientSize(523, 309);
// Where the stored layout puts the client area on the screen.
constexpr QPoint panelPlace(323, 113);

// The port choice's items: 0 is None, 1 to 4 are Com1 to Com4.
constexpr QPoint portRadio(int item)
{
    return QPoint(8 + item * 63 + 10, 8 + 21);
}
constexpr QPoint noneRadio = portRadio(0);
constexpr QPoint com1Radio = portRadio(1);
constexpr QPoint com2Radio = portRadio(2);

constexpr QPoint connectButton(352 + 24, 8 + 16);
constexpr QPoint disconnectButton(408 + 24, 8 + 16);
constexpr QPoint exitButton(480 + 12, 8 + 16);

// Relays 1 to 4, as their captions "Relay1" to "Relay4" number them.
constexpr int relayLeft(int relay)
{
    return 96 + (relay - 1) * 80;
}
constexpr QPoint relayOnButton(int relay)
{
    return QPoint(relayLeft(relay) + 11, 128 + 11);
}
constexpr QPoint relayOffButton(int relay)
{
    return QPoint(relayLeft(relay) + 32 + 11, 128 + 11);
}
constexpr QRect relayLabel(int relay)
{
    return QRect(relayLeft(relay), 104, 70, 13);
}

// The input LEDs LED1 to LED4.
constexpr QRect ledArea(int led)
{
    return QRect(120 + (led - 1) * 80, 200, 15, 15);
}

// The status text, which grows to the right: as wide as the text the caller
// expects there needs.
constexpr QRect statusText(int width)
{
    return QRect(64, 288, width, 13);
}
