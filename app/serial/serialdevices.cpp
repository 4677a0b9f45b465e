/*
 * Asks Qt for the serial ports present, looks up for each a symbolic link that leads to it, and
 * sorts the result by the name found.
 */
#include "app/serial/serialdevices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

QString StableDeviceName(const QString &device, const QString &stableNames)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    // A dangling link resolves to an empty path too, so an empty target would match it below.
    if (target.isEmpty())
        return device;
    // System lets links to device nodes through, which Files alone leaves out. The order by name
    // decides which of several matching links wins.
    const QFileInfoList links
        = QDir(stableNames).entryInfoList(QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    }
    return device;
}

QList<SerialDevice> SerialDevicesHere(const QString &stableNames)
{
    QList<SerialDevice> devices;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        devices.append({ StableDeviceName(port.systemLocation(), stableNames), port.description(),
            port.manufacturer(), port.systemLocation() });
    }
    std::sort(devices.begin(), devices.end(),
        [](const SerialDevice &a, const SerialDevice &b) { return a.path < b.path; });
    return devices;
}
