/*
 * Builds the sentences for the serial control's refusals, each function working from its arguments
 * alone and keeping no state. Most take a label that PortLabel has already made; InvalidPort,
 * PathTooLong and PortOrigin start from the port number and name it through BoardLine::PortName.
 * WithAdvice and WithNotes add further lines to a finished sentence, and both pass their pieces
 * through ControlErrorText so that the stops between them come out single.
 */
#include "app/serial/serialfailures.h"

#include "app/serial/boardline.h"
#include "app/serial/portnumbering.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace SerialFailures {

// The two paths are compared as text, so another spelling of the same device still shows both:
// "/dev//ttyUSB0" with target "/dev/ttyUSB0" gives "Com1 (/dev//ttyUSB0, which is /dev/ttyUSB0)".
QString PortLabel(int port, const QString &given, const QString &target)
{
    // One arg() call with every piece: a path may hold "%1" of its own.
    if (target.isEmpty() || target == given)
        return u"%1 (%2)"_s.arg(BoardLine::PortName(port), given);
    return u"%1 (%2, which is %3)"_s.arg(BoardLine::PortName(port), given, target);
}

QString InvalidPort(int port)
{
    // The number is made a string first because the arg() that fills several places at once takes
    // only strings.
    return u"Invalid port number %1: the ports are %2 to %3"_s.arg(QString::number(port),
        BoardLine::PortName(BoardLine::FirstPort), BoardLine::PortName(BoardLine::LastPort));
}

QString PortChangeWhileOpen(const QString &label)
{
    return u"Port already open: %1 must be closed before another port is chosen"_s.arg(label);
}

QString AlreadyOpen(const QString &label)
{
    return u"Port already open: %1"_s.arg(label);
}

QString InvalidInputLen(int length)
{
    return u"Invalid InputLen %1: it must be 0 (everything waiting) or more"_s.arg(length);
}

QString PathTooLong(int port, const QString &origin)
{
    // Names where the path was given instead of repeating a path of thousands of bytes. The limits
    // are Linux's: PATH_MAX is 4096 with the closing zero byte, which leaves 4095.
    return u"%1: the device path in %2 is too long (a path may have at most 4095 bytes, each "
           u"name in it at most 255): give a shorter path to the device"_s.arg(
               BoardLine::PortName(port), origin);
}

QString LockNameTooLong(const QString &label)
{
    // A lock file is called "LCK.." plus the device's name, and a file name holds at most 255
    // bytes: 255 - 5 = 250.
    return u"%1 cannot be locked: its name is too long for a lock file (at most 250 bytes "
           u"after /dev/)"_s.arg(label);
}

QString Multiplexer(const QString &label)
{
    return u"%1 is not a serial device (it is the pseudo-terminal multiplexer: each opening "
           u"makes a new pseudo-terminal with nothing on its other end)"_s.arg(label);
}

QString Missing(const QString &label)
{
    return u"%1 does not exist: check that the board's cable or adapter is plugged in"_s.arg(label);
}

QString PermissionDenied(const QString &label)
{
    // $USER stays in the text as it is; the operator's shell fills it in when the command is run.
    return u"%1: permission denied; add your user to the dialout group (sudo usermod -aG "
           u"dialout $USER), then log out and in again"_s.arg(label);
}

QString InUse(const QString &label)
{
    return u"%1 is in use by another program: close that program and connect again"_s.arg(label);
}

QString NotSerial(const QString &label, const QString &reason)
{
    return u"%1 is not a serial device (%2)"_s.arg(label, reason);
}

QString CouldNotOpen(const QString &label, const QString &reason)
{
    return u"%1 could not be opened: %2"_s.arg(label, reason);
}

QString CouldNotOpen(const QString &label)
{
    // For a failure without a reason: the overload above would end in a colon with nothing after
    // it.
    return u"%1 could not be opened"_s.arg(label);
}

QString ModemLineNotSet(const QString &label, const QString &line, const QString &reason)
{
    return u"%1: %2 could not be set: %3"_s.arg(label, line, reason);
}

QString Overflow(const QString &label, qsizetype waiting)
{
    return u"%1 sends faster than the panel reads: %2 bytes are waiting, and what arrives "
           u"beyond them is dropped until they are read (one report each %3 ms)"_s.arg(
               label, QString::number(waiting), QString::number(BoardLine::PollInterval));
}

QString Gone(const QString &label, bool waitedFor)
{
    if (!waitedFor)
        return u"%1 is gone: the device was removed or closed; connect again when it is back"_s.arg(
            label);
    return u"%1 is gone: the device was removed or closed; the panel connects again when it is "
           u"back"_s.arg(label);
}

QString NotOpen()
{
    return u"Operation valid only when the port is open: choose a port and press Connect"_s;
}

QString NotAByte(QChar character)
{
    return u"TransmitData takes one byte per character; \"%1\" is not a byte"_s.arg(character);
}

QString NotQueued(const QString &label, const QString &reason)
{
    return u"%1: the data could not be queued: %2"_s.arg(label, reason);
}

QString PortOrigin(const PortAssignment &assignment, const QString &configPath)
{
    const QString port = BoardLine::PortName(assignment.port);
    // The assignment holds the path as bytes; decodeName turns them into text by the file system's
    // encoding.
    const QString device = QFile::decodeName(assignment.device);
    // Concatenated, not arg(): a path may hold "%1" of its own.
    switch (assignment.source) {
    case PortAssignment::Variable:
        return port + u" is the device in "_s + BoardLine::PortVariable(assignment.port)
            + u", which comes before ports.conf"_s;
    case PortAssignment::Configured:
        return port + u" is set on line "_s + QString::number(assignment.line) + u" of "_s
            + configPath;
    case PortAssignment::BuiltInUart:
        return port + u" is numbered automatically: "_s + device
            + u" is a built-in UART, which keeps its own number"_s;
    case PortAssignment::Automatic:
        return port + u" is numbered automatically: the lowest number left for "_s + device;
    // Leaves the switch for the return below it. With no default label, a compiler can warn when a
    // new source has no case here.
    case PortAssignment::Fallback:
        break;
    }
    return port
        + u" is numbered automatically: no serial device present takes it, so it stands "_s
          u"for the built-in UART "_s
        + device;
}

QString WithAdvice(const QString &what, const QString &advice)
{
    return ControlErrorText(what) + u".\n"_s + ControlErrorText(advice);
}

QString WithNotes(const QString &what, const QStringList &notes)
{
    // The separator goes only between parts: "A." with the notes "B" and "C. " gives "A.", "B."
    // and "C" on three lines, and without notes the trimmed refusal stands alone.
    QStringList parts { ControlErrorText(what) };
    for (const QString &note : notes)
        parts << ControlErrorText(note);
    return parts.join(u".\n"_s);
}

} // namespace SerialFailures

QString ControlErrorText(const QString &description)
{
    QString text = description;
    // The test for empty comes first, since back() needs a character; a text of stops and blanks
    // alone ends up empty. Blanks and stops may alternate: "gone. .\n" loses four characters and
    // becomes "gone".
    while (!text.isEmpty() && (text.back() <= u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
}
