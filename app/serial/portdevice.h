#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The path a device name is opened by: a bare name ("ttyUSB0") lives under
// /dev, as QSerialPort takes it; a path ("/dev/...", "./...", "../...")
// stays as it is.
QByteArray DevicePathOf(const QByteArray &name);

// The path with every symbolic link in it followed (realpath); empty when it
// leads to nothing.
QByteArray CanonicalPathOf(const QByteArray &path);

// The way from a path to what it leads to: the path, then where each
// symbolic link on the way points (absolute and clean), up to the first that
// is no symbolic link; at most as many as the kernel follows.
QStringList LinksOnTheWay(const QString &path);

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
    // The target is the far end of a pseudo-terminal (a /dev/pts/N), whose
    // number goes to whatever opens a pseudo-terminal next.
    bool pseudoTerminal = false;
};

// Follows every symbolic link in the name, as serial programs do before they
// open and lock a device, so that one device has one lock under any of its
// names (/dev/serial/by-id/... locks as LCK..ttyUSB0). A bare name such as
// "ttyUSB0" is taken under /dev, as QSerialPort takes it.
ResolvedDevice ResolveDevice(const QByteArray &name);

// The path of a device name (DevicePathOf) made absolute and clean, as the
// target of a name that leads to it through no link reads.
QByteArray AbsoluteDevicePathOf(const QByteArray &name);

// Whether the return of the device that `name` led to can be told at all. A
// pseudo-terminal opened by its own path (/dev/pts/N, no link on the way)
// cannot: its number goes to whatever opens one next.
bool ReturnCanBeTold(const QByteArray &name, const ResolvedDevice &device);

// The name of the lock file QSerialPort takes for a device opened by this
// path: "LCK.." and the path under /dev (or the whole path elsewhere), every
// "/" made "_".
QByteArray LockFileName(const QByteArray &path);
