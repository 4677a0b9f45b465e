#include "app/serial/serialdevices.h"

#include "app/serial/portdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

QString StableDeviceName(const QString &device, const QString &stableNames)
{
    const QByteArray target = CanonicalPathOf(QFile::encodeName(device));
    if (target.isEmpty())
        return device;
    const QFileInfoList links
        = QDir(stableNames).entryInfoList(QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.isSymLink()
            && CanonicalPathOf(QFile::encodeName(link.absoluteFilePath())) == target)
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
