#include "controls/LED/led.h"

#include "toolkit/timer.h"

#include <QAccessible>

#include <climits>

TLED::TLED(QWidget *owner)
    : TCustomControl(owner)
{
    // Nothing may paint until the control is complete.
    setBeingCreated(true);
    resize(15, 15);
    updateBevelInset();
    setBeingCreated(false);
}

TLED::~TLED() = default;

void TLED::updateBevelInset()
{
    m_bevelInset
        = (m_bevelOuter != bvNone ? m_bevelWidth : 0) + (m_bevelInner != bvNone ? m_bevelWidth : 0);
}

void TLED::setBevelOuter(TBevelCut value)
{
    if (value == m_bevelOuter)
        return;
    m_bevelOuter = value;
    updateBevelInset();
    Invalidate();
}

void TLED::setBevelInner(TBevelCut value)
{
    if (value == m_bevelInner)
        return;
    m_bevelInner = value;
    updateBevelInset();
    Invalidate();
}

void TLED::setBevelWidth(TBevelWidth value)
{
    if (value == m_bevelWidth)
        return;
    m_bevelWidth = value;
    updateBevelInset();
    Invalidate();
}

void TLED::SetLEDFlag(int index, bool value)
{
    switch (index) {
    case 1:
        if (value == m_ledOn)
            return;
        m_ledOn = value;
        announceLEDOn();
        redrawNow();
        Q_EMIT ledOnChanged(value);
        break;
    case 2:
        m_toggleOnClick = value;
        break;
    case 3:
        if (value == m_transparent)
            return;
        m_transparent = value;
        Invalidate();
        break;
    default:
        break;
    }
}

void TLED::SetLEDCol(int index, TColor value)
{
    switch (index) {
    case 1:
        m_ledBkGndCol = value;
        break;
    case 2:
        m_ledOnCol = value;
        break;
    case 3:
        m_ledOffCol = value;
        break;
    case 4:
        m_ledBorderCol = value;
        break;
    default:
        return;
    }
    Invalidate();
}

void TLED::setLEDType(TLEDType value)
{
    if (value == m_ledType)
        return;
    m_ledType = value;
    Invalidate();
}

void TLED::setLEDInterval(TInterval value)
{
    if (value == m_ledInterval)
        return;
    m_ledInterval = value;
    if (value == 0) {
        // The lamp stays as the last blink left it.
        m_blinkTimer.reset();
        return;
    }
    // Intervals beyond the range of TInterval are the caller's mistake; they
    // must not wrap into a negative timer interval.
    const int milliseconds = int(qMin<TInterval>(value, INT_MAX));
    if (m_blinkTimer) {
        m_blinkTimer->setInterval(milliseconds);
        return;
    }
    m_blinkTimer = std::make_unique<TTimer>();
    m_blinkTimer->setInterval(milliseconds);
    m_blinkTimer->setOnTimer([this](QObject *sender) { BlinkTick(sender); });
}

void TLED::toggle()
{
    m_ledOn = !m_ledOn;
    announceLEDOn();
    redrawNow();
    Q_EMIT ledOnChanged(m_ledOn);
    // The handler may free this LED: it runs from a copy.
    if (const TOnChange onChange = m_onChange)
        onChange(this, m_ledOn);
}

void TLED::BlinkTick(QObject *)
{
    toggle();
}

void TLED::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button != Qt::LeftButton || !m_toggleOnClick)
        return;
    toggle();
}

void TLED::announceLEDOn()
{
    // Only while a screen reader listens: Qt would build the LED's accessible
    // interface for every event, heard or not. Sent before the redraw, so
    // that a failing paint cannot swallow it.
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}
