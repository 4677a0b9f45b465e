#pragma once

#include <QByteArray>
#include <QString>

// The path a device name is opened by: a bare name ("ttyUSB0") lives under
// /dev, as QSerialPort takes it; a path ("/dev/...", "./...", "../...")
// stays as it is.
QByteArray DevicePathOf(const QByteArray &name);

// What a device name stands for on this system.
struct ResolvedDevice {
    enum Status {
        Found, // `target` is the device, every symbolic link followed
        Missing, // no file by that name, or a link that points to nothing
        TooLong, // the path, a name in it, or its lock file name is too long
        Multiplexer, // the pseudo-terminal multiplexer, not a serial line
        Unusable, // some other reason, in `reason`
    };

    Status status = Missing;
    QByteArray target;
    QString reason;
};

// Follows every symbolic link in the name, as serial programs do before they
// open and lock a device, so that one device has one lock under any of its
// names (/dev/serial/by-id/... locks as LCK..ttyUSB0). A bare name such as
// "ttyUSB0" is taken under /dev, as QSerialPort takes it.
ResolvedDevice ResolveDevice(const QByteArray &name);

// The name of the lock file QSerialPort takes for a device opened by this
// path: "LCK.." and the path under /dev (or the whole path elsewhere), every
// "/" made "_".
QByteArray LockFileName(const QByteArray &path);
