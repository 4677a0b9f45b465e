/*
 * Puts an LED on screen for a test and collects its change calls, in order, in a vector.
 */
#pragma once

#include "controls/LED/led.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <utility>
#include <vector>

// A shown window holding one fresh LED named "Input2", its OnChange calls
// recorded.
struct Placed {
    Placed()
    {
        host.resize(60, 40);
        led = new TLED(&host);
        led->move(10, 10);
        led->setAccessibleName(QStringLiteral("Input2"));
        // Set before the window is shown, so calls made during showing are recorded too. The
        // callback holds this object's address, so the object must stay in place.
        led->setOnChange(
            [this](QObject *sender, bool isOn) { changes.emplace_back(sender, isOn); });
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
            qFatal("window not exposed");
    }

    QAccessibleInterface *iface() const { return QAccessible::queryAccessibleInterface(led); }

    // Owns the LED as its parent and deletes it.
    QWidget host;
    TLED *led = nullptr;
    std::vector<std::pair<QObject *, bool>> changes;
};
