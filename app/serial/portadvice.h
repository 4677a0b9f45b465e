#pragma once

#include <QList>
#include <QString>

struct PortAssignment;
struct SerialDevice;

// What to tell an operator whose Com n is missing or no serial port: the
// devices that are present (at most four, then how many more), or that there
// are none, and what makes one of them Com n: the line of ports.conf (at
// `configPath`) to add or change, or the variable to set when that is what
// gives Com n its device. The line names `suggested`, a device that no other
// port stands for, when there is one.
QString SerialDevicesAdvice(const PortAssignment &assignment, const QList<SerialDevice> &devices,
    const QString &configPath, const QString &suggested = QString());
