/*
 * Answers a screen reader from the lamp itself at every query, keeping no copy of its state, and
 * carries out the toggle action as a left press, so that both take one path through MouseDown().
 */
#include "controls/LED/ledaccessible.h"

#include "controls/LED/led.h"
#include "toolkit/guarded.h"

using namespace Qt::StringLiterals;

TLEDAccessible::TLEDAccessible(TLED *led)
    : QAccessibleWidget(led, QAccessible::CheckBox)
{
}

TLED *TLEDAccessible::led() const
{
    // The constructor takes nothing but a TLED, so the cast needs no check.
    return static_cast<TLED *>(widget());
}

QAccessible::State TLEDAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = led()->LEDOn();
    state.readOnly = !led()->ToggleOnClick();
    return state;
}

QStringList TLEDAccessible::actionNames() const
{
    QStringList names;
    if (led()->ToggleOnClick() && led()->isEnabled())
        names << toggleAction();
    return names + QAccessibleWidget::actionNames();
}

void TLEDAccessible::doAction(const QString &actionName)
{
    if (actionName != toggleAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Asked again at this moment: a lamp disabled or made read-only since the names were listed
    // ignores the action.
    if (!actionNames().contains(actionName))
        return;
    // The action arrives from the event loop, like a press: a failure of
    // OnChange goes to the error report.
    TLED *lamp = led();
    RunGuarded([lamp] { lamp->MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0); });
}

QAccessibleInterface *TLED::createAccessibleInterface()
{
    return new TLEDAccessible(this);
}
