/*
 * Hands out devices to the four ports in passes, each filling only ports that earlier ones left
 * open. GivenPort covers the variable and the file; NumberPorts then sets aside devices already
 * named, gives built-in UARTs their own numbers, deals out the rest in sorted order and ends with
 * the fallback. The array `given` carries the state between passes: once true, a port is not
 * touched again.
 */
#include "app/serial/portnumbering.h"

#include "app/serial/boardline.h"
#include "app/serial/portsconfig.h"
#include "app/serial/serialdevices.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int portCount = BoardLine::LastPort - BoardLine::FirstPort + 1;

// k for /dev/ttySk, -1 for any other device.
int uartIndex(const QString &location)
{
    const QString prefix = QStringLiteral("/dev/ttyS");
    if (!location.startsWith(prefix) || location.size() == prefix.size())
        return -1;
    bool ok = false;
    const int index = location.mid(prefix.size()).toInt(&ok);
    // Turning the number back into text rejects other spellings: "07" parses as 7 but is not the
    // name ttyS7.
    return ok && index >= 0 && QString::number(index) == location.mid(prefix.size()) ? index : -1;
}

bool names(const QByteArray &name, const SerialDevice &device, const DeviceResolver &resolve)
{
    // The plain comparisons come first, so `resolve` runs only when neither matches. An empty
    // location is never compared, or it would equal the empty result of a name that leads nowhere.
    const QByteArray path = QFile::encodeName(device.path);
    const QByteArray location = QFile::encodeName(device.location);
    if (name == path || (!location.isEmpty() && name == location))
        return true;
    return resolve && !location.isEmpty() && resolve(name) == location;
}

} // namespace

PortAssignment GivenPort(int port, const QByteArray &variable, const ConfigSource &config)
{
    if (!variable.isEmpty())
        return { port, PortAssignment::Variable, variable, 0 };
    const PortsConfig::Entry entry = config().entry(port);
    if (!entry.device.isEmpty())
        return { port, PortAssignment::Configured, entry.device, entry.line };
    // The empty device tells NumberPorts that this port is still open.
    return { port, PortAssignment::Fallback, QByteArray(), 0 };
}

std::array<PortAssignment, 4> NumberPorts(const std::array<QByteArray, 4> &variables,
    const PortsConfig &config, const QList<SerialDevice> &devices, const DeviceResolver &resolve)
{
    std::array<PortAssignment, 4> ports;
    std::array<bool, 4> given {};
    for (int i = 0; i < portCount; ++i) {
        PortAssignment &assignment = ports.at(i);
        // This also sets the port number in each element, which the fallback pass below relies on.
        assignment = GivenPort(BoardLine::FirstPort + i, variables.at(i),
            [&config]() -> const PortsConfig & { return config; });
        given.at(i) = !assignment.device.isEmpty();
    }

    // A device that the variables or the file already name gets no second
    // number.
    QList<SerialDevice> unnamed;
    for (const SerialDevice &device : devices) {
        const bool named
            = std::any_of(ports.cbegin(), ports.cend(), [&](const PortAssignment &port) {
                  return !port.device.isEmpty() && names(port.device, device, resolve);
              });
        if (!named)
            unnamed.append(device);
    }
    // Sorting makes the numbers independent of the order in which the devices were listed.
    std::sort(unnamed.begin(), unnamed.end(), [](const SerialDevice &a, const SerialDevice &b) {
        return a.path != b.path ? a.path < b.path : a.location < b.location;
    });

    QList<SerialDevice> others;
    for (const SerialDevice &device : std::as_const(unnamed)) {
        // The index k of ttySk is also the array index, so ttyS1 takes the second port. If that
        // port is given, or k is beyond the last port, as with ttyS5, the device joins the others
        // and may get any number left.
        const int index = uartIndex(device.location.isEmpty() ? device.path : device.location);
        if (index >= 0 && index < portCount && !given.at(index)) {
            PortAssignment &assignment = ports.at(index);
            assignment.source = PortAssignment::BuiltInUart;
            assignment.device = QFile::encodeName(device.path);
            given.at(index) = true;
        } else {
            others.append(device);
        }
    }

    qsizetype next = 0;
    for (int i = 0; i < portCount; ++i) {
        PortAssignment &assignment = ports.at(i);
        if (given.at(i))
            continue;
        // With Com1 given, ttyS1 present and two other devices A and B, Com2 is the UART, Com3 is
        // A and Com4 is B. Devices left over when the ports run out get no number.
        if (next < others.size()) {
            assignment.source = PortAssignment::Automatic;
            assignment.device = QFile::encodeName(others.at(next++).path);
        } else {
            assignment.source = PortAssignment::Fallback;
            assignment.device = BoardLine::UartDevice(assignment.port);
        }
    }
    return ports;
}
