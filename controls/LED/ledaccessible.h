#pragma once

#include <QAccessibleWidget>

class TLED;

// What a screen reader gets of an LED: a check box, checked while the lamp
// is lit, named by the accessible name its owner gives the LED. Without
// ToggleOnClick it is read-only and has no action; with it, it is not
// read-only and its Toggle action does what a left press does (LEDOn
// inverted, redrawn, OnChange fired).
class TLEDAccessible : public QAccessibleWidget {
public:
    explicit TLEDAccessible(TLED *led);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    TLED *led() const;
};
