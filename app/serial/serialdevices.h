#pragma once

#include <QList>
#include <QString>

// A serial device that is present, as the operator would point a port at it.
struct SerialDevice {
    QString path; // its stable name under /dev/serial/by-id where it has one
    QString description; // "FT232R USB UART"; may be empty
    QString manufacturer; // "FTDI"; may be empty
    QString location = {}; // the device itself, "/dev/ttyUSB0"; empty when unknown
};

// The serial devices present on this computer (as Qt finds them), each by
// the name that stays the same across plugs where there is one, in order of
// their paths.
QList<SerialDevice> SerialDevicesHere(
    const QString &stableNames = QStringLiteral("/dev/serial/by-id"));

// The name in the folder of stable names (the symbolic links of udev) that
// leads to the device; the device's own path when none does.
QString StableDeviceName(const QString &device, const QString &stableNames);
