#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>

class PortsConfig;
struct SerialDevice;

// What Com n stands for, and why.
struct PortAssignment {
    enum Source {
        Variable, // TERVANE_COMn is set and not empty
        Configured, // a line of ports.conf names it (the user's, or one the panel kept)
        BuiltInUart, // the serial device present at /dev/ttyS(n-1)
        Automatic, // the lowest number no other rule gives, for a device present
        Fallback, // nothing gives Com n a device: /dev/ttyS(n-1)
    };

    int port = 1;
    Source source = Fallback;
    QByteArray device; // the name to open
    int line = 0; // the line of ports.conf, for Configured
};

// Com n as the rules before the devices present give it, in their order:
// the device in its variable (`variable`, the value of TERVANE_COMn, empty
// when unset), then the one its line of ports.conf names. `config` is called
// only when the variable gives nothing, so that a port its variable sets
// reads no file. Source Fallback and no device when neither gives one.
using ConfigSource = std::function<const PortsConfig &()>;
PortAssignment GivenPort(int port, const QByteArray &variable, const ConfigSource &config);

// The device of each of Com1 to Com4, from the values of TERVANE_COM1 to
// TERVANE_COM4 (empty when unset), ports.conf and the serial devices present.
// In that order: the variable; the file; a built-in UART /dev/ttySk present
// keeps Com k+1; every other device present that no rule names yet takes the
// lowest number left, in the order of its stable name, and is then named by
// that stable name; last, /dev/ttyS(n-1).
//
// This is Windows' COM numbering on Linux: a board plugged in alone is Com1
// (Com2 beside a real UART), and once its number is kept in ports.conf it
// stays, whatever else is plugged in first.
//
// A device that a variable or the file names gets no second number: by its
// stable name, its location, or the device that `resolve` (when given) finds
// the name leads to.
using DeviceResolver = std::function<QByteArray(const QByteArray &name)>;
std::array<PortAssignment, 4> NumberPorts(const std::array<QByteArray, 4> &variables,
    const PortsConfig &config, const QList<SerialDevice> &devices,
    const DeviceResolver &resolve = {});
