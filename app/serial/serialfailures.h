#pragma once

#include <QString>
#include <QStringList>

struct PortAssignment;

// The texts with which the serial control refuses, each made only from what
// it names: the port label (see PortLabel), the port number, the reason Qt or
// the system gave. None ends in a full stop: the error report adds one.
namespace SerialFailures {

// "Com1 (/dev/ttyUSB0)"; "Com1 (/dev/board, which is /dev/ttyUSB0)" when the
// path the operator gave leads to another device. An empty target counts as
// the given path.
QString PortLabel(int port, const QString &given, const QString &target);

QString InvalidPort(int port);
QString PortChangeWhileOpen(const QString &label);
QString AlreadyOpen(const QString &label);
QString InvalidInputLen(int length);

// Opening.
// `origin` is where the path was given: "TERVANE_COM2", "line 3 of <file>".
QString PathTooLong(int port, const QString &origin);
QString LockNameTooLong(const QString &label);
QString Multiplexer(const QString &label);
QString Missing(const QString &label);
QString PermissionDenied(const QString &label);
QString InUse(const QString &label);
QString NotSerial(const QString &label, const QString &reason);
QString CouldNotOpen(const QString &label, const QString &reason);
QString CouldNotOpen(const QString &label);
// `line` is "DTR" or "RTS".
QString ModemLineNotSet(const QString &label, const QString &line, const QString &reason);

// While open.
QString Overflow(const QString &label, qsizetype waiting);
// waitedFor: whether the panel waits for the device to be back and opens it
// again by itself.
QString Gone(const QString &label, bool waitedFor);
QString NotOpen();
QString NotAByte(QChar character);
QString NotQueued(const QString &label, const QString &reason);

// Why Com n stands for its device: "Com2 is set on line 3 of <file>".
QString PortOrigin(const PortAssignment &assignment, const QString &configPath);

// A refusal followed, on lines of their own, by `advice`: why the port is
// what it is, the devices present and how to make one of them the port.
QString WithAdvice(const QString &what, const QString &advice);
// A refusal followed, each on a line of its own, by problems found on the
// way (in ports.conf).
QString WithNotes(const QString &what, const QStringList &notes);

} // namespace SerialFailures

// The text of a refusal: trailing blanks, control characters and full stops
// cut, since the error report adds its own full stop.
QString ControlErrorText(const QString &description);
