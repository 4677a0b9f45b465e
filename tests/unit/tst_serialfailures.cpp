/*
 * Pins the exact wording of the SerialFailures texts: port labels, failures, the advice and notes
 * joined to them, and where a port's device came from. The text builders are called while
 * text_data fills the table, so text only compares two finished strings. The failure rows take a
 * ready-made label in the form PortLabel returns. Several rows put %1 into a path or a reason, to
 * show that inserted text is not read as a placeholder.
 */
#include "app/serial/serialfailures.h"

#include "app/serial/portnumbering.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_SerialFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void portLabel_data();
    void portLabel();
    void text_data();
    void text();
};

void tst_SerialFailures::portLabel_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("given");
    // What the given path leads to; empty when it could not be resolved.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("label");
    // Both paths are the same, so it is shown once, without "which is".
    QTest::newRow("the device itself")
        << 1 << u"/dev/ttyUSB0"_s << u"/dev/ttyUSB0"_s << u"Com1 (/dev/ttyUSB0)"_s;
    // With no target to show, the given path stands alone, just as for a device named directly.
    QTest::newRow("not resolved") << 3 << u"/dev/missing"_s << QString()
                                  << u"Com3 (/dev/missing)"_s;
    QTest::newRow("a link to the device")
        << 2 << u"/dev/serial/by-id/usb-FTDI-if00"_s << u"/dev/ttyUSB1"_s
        << u"Com2 (/dev/serial/by-id/usb-FTDI-if00, which is /dev/ttyUSB1)"_s;
    // Filling in the paths by one arg call after another could replace the %1 of the first with
    // the second; both must come out as they went in.
    QTest::newRow("a path holding a placeholder")
        << 4 << u"/tmp/%1%2"_s << u"/dev/pts/%3"_s << u"Com4 (/tmp/%1%2, which is /dev/pts/%3)"_s;
}

void tst_SerialFailures::portLabel()
{
    QFETCH(int, port);
    QFETCH(QString, given);
    QFETCH(QString, target);
    QFETCH(QString, label);
    QCOMPARE(SerialFailures::PortLabel(port, given, target), label);
}

void tst_SerialFailures::text_data()
{
    using namespace SerialFailures;
    // Shared by the rows that need no particular port; the others write a label of their own.
    const QString label = u"Com1 (/dev/pts/3)"_s;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // 5 is the first number above the valid range of 1 to 4.
    QTest::newRow("port number out of range")
        << InvalidPort(5) << u"Invalid port number 5: the ports are Com1 to Com4"_s;
    QTest::newRow("port number negative")
        << InvalidPort(-1) << u"Invalid port number -1: the ports are Com1 to Com4"_s;
    QTest::newRow("another port while open")
        << PortChangeWhileOpen(label)
        << u"Port already open: Com1 (/dev/pts/3) must be closed before another port is "
           u"chosen"_s;
    QTest::newRow("opened twice") << AlreadyOpen(label)
                                  << u"Port already open: Com1 (/dev/pts/3)"_s;
    // 0 is a valid length with a meaning of its own, so the complaint starts at -1.
    QTest::newRow("negative InputLen") << InvalidInputLen(
        -2) << u"Invalid InputLen -2: it must be 0 (everything waiting) or more"_s;
    // Takes the port and the variable's name instead of a label, so the text does not repeat the
    // overlong path.
    QTest::newRow("path too long names the port's variable")
        << PathTooLong(3, u"TERVANE_COM3"_s)
        << u"Com3: the device path in TERVANE_COM3 is too long (a path may have at most 4095 "
           u"bytes, each name in it at most 255): give a shorter path to the device"_s;
    QTest::newRow("lock name too long")
        << LockNameTooLong(label)
        << u"Com1 (/dev/pts/3) cannot be locked: its name is too long for a lock file (at "
           u"most 250 bytes after /dev/)"_s;
    QTest::newRow("multiplexer")
        << Multiplexer(u"Com2 (/dev/ptmx)"_s)
        << u"Com2 (/dev/ptmx) is not a serial device (it is the pseudo-terminal multiplexer: "
           u"each opening makes a new pseudo-terminal with nothing on its other end)"_s;
    QTest::newRow("missing")
        << Missing(u"Com4 (/dev/ttyS3)"_s)
        << u"Com4 (/dev/ttyS3) does not exist: check that the board's cable or adapter is "
           u"plugged in"_s;
    QTest::newRow("permission denied")
        << PermissionDenied(label)
        << u"Com1 (/dev/pts/3): permission denied; add your user to the dialout group (sudo "
           u"usermod -aG dialout $USER), then log out and in again"_s;
    QTest::newRow("in use")
        << InUse(label)
        << u"Com1 (/dev/pts/3) is in use by another program: close that program and connect "
           u"again"_s;
    // The reason is the system's text for ENOTTY, which terminal calls give on something that is
    // not a terminal.
    QTest::newRow("not a serial device")
        << NotSerial(u"Com1 (/dev/null)"_s, u"Inappropriate ioctl for device"_s)
        << u"Com1 (/dev/null) is not a serial device (Inappropriate ioctl for device)"_s;
    QTest::newRow("could not be opened, with a reason") << CouldNotOpen(label,
        u"Input/output error"_s) << u"Com1 (/dev/pts/3) could not be opened: Input/output error"_s;
    // The reason may be left out; the colon before it then goes too.
    QTest::newRow("could not be opened")
        << CouldNotOpen(label) << u"Com1 (/dev/pts/3) could not be opened"_s;
    QTest::newRow("a reason holding a placeholder") << CouldNotOpen(
        label, u"%1 failed"_s) << u"Com1 (/dev/pts/3) could not be opened: %1 failed"_s;
    QTest::newRow("DTR") << ModemLineNotSet(label, u"DTR"_s, u"Input/output error"_s)
                         << u"Com1 (/dev/pts/3): DTR could not be set: Input/output error"_s;
    QTest::newRow("RTS") << ModemLineNotSet(label, u"RTS"_s, u"Broken pipe"_s)
                         << u"Com1 (/dev/pts/3): RTS could not be set: Broken pipe"_s;
    // The count is an argument and is printed without digit grouping. The 10 ms is not an
    // argument, so a change to it in the text has to be made here as well.
    QTest::newRow("overflow")
        << Overflow(label, 262144)
        << u"Com1 (/dev/pts/3) sends faster than the panel reads: 262144 bytes are waiting, "
           u"and what arrives beyond them is dropped until they are read (one report each 10 "
           u"ms)"_s;
    // The flag changes only the ending: true promises that the panel connects again, false asks
    // the user to do it. A caller should pass true only if a new attempt will follow.
    QTest::newRow("gone, waited for")
        << Gone(label, true)
        << u"Com1 (/dev/pts/3) is gone: the device was removed or closed; the panel connects "
           u"again when it is back"_s;
    QTest::newRow("gone, not waited for")
        << Gone(label, false)
        << u"Com1 (/dev/pts/3) is gone: the device was removed or closed; connect again when it "
           u"is back"_s;
    QTest::newRow("not open")
        << NotOpen()
        << u"Operation valid only when the port is open: choose a port and press Connect"_s;
    // U+20AC is 8364, above 255, the highest value a byte holds.
    QTest::newRow("not a byte") << NotAByte(
        QChar(0x20AC)) << u"TransmitData takes one byte per character; \"\u20AC\" is not a byte"_s;
    QTest::newRow("not queued")
        << NotQueued(label, u"Resource temporarily unavailable"_s)
        << u"Com1 (/dev/pts/3): the data could not be queued: Resource temporarily "
           u"unavailable"_s;
    // A full stop is put between the text and the advice, but none at the very end. The line break
    // inside the advice is kept.
    QTest::newRow("advice on a line of its own")
        << WithAdvice(u"Com2 (/dev/ttyS1) does not exist"_s,
               u"Com2 is numbered automatically.\nNo serial device is present on this computer"_s)
        << u"Com2 (/dev/ttyS1) does not exist.\nCom2 is numbered automatically.\nNo serial "
           u"device is present on this computer"_s;
    // The closing stop and blank are trimmed from both parts before they are joined, so the first
    // does not end in two stops and the second ends in none.
    QTest::newRow("advice after a text that ends in a full stop")
        << WithAdvice(u"Com3 (/dev/null) is not a serial device. "_s, u"Serial device here. "_s)
        << u"Com3 (/dev/null) is not a serial device.\nSerial device here"_s;
    // Every part but the last ends in exactly one stop, whether or not it came with one: "one"
    // gains a stop, "two." loses its own.
    QTest::newRow("notes, each on a line of its own")
        << WithNotes(u"Com1 (/dev/pts/3) is in use by another program."_s,
               { u"/x/ports.conf, line 2: one"_s, u"/x/ports.conf, line 3: two."_s })
        << u"Com1 (/dev/pts/3) is in use by another program.\n/x/ports.conf, line 2: one.\n"
           u"/x/ports.conf, line 3: two"_s;
    // The closing stop goes even when nothing is added, so the result has the same form with and
    // without notes.
    QTest::newRow("no notes") << WithNotes(u"Com1 (/dev/pts/3) is in use."_s, {})
                              << u"Com1 (/dev/pts/3) is in use"_s;

    // The folder is called %1 so that a path read as a template would show. Only the row for a
    // line of ports.conf prints this path; the variable's row gives just the file name.
    const QString file = u"/home/op/.config/%1/ports.conf"_s;
    // The variable's name is built from the port, 2 giving TERVANE_COM2. The device path is passed
    // in but not shown.
    QTest::newRow("origin: the variable")
        << PortOrigin({ 2, PortAssignment::Variable, "/dev/pts/3", 0 }, file)
        << u"Com2 is the device in TERVANE_COM2, which comes before ports.conf"_s;
    QTest::newRow("origin: a line of ports.conf, a path with %1 shown as it is")
        << PortOrigin({ 1, PortAssignment::Configured, "/dev/ttyACM0", 3 }, file)
        << u"Com1 is set on line 3 of /home/op/.config/%1/ports.conf"_s;
    // A built-in UART's port is one above its device number: ttyS0 is Com1.
    QTest::newRow("origin: a built-in UART")
        << PortOrigin({ 1, PortAssignment::BuiltInUart, "/dev/ttyS0", 0 }, file)
        << u"Com1 is numbered automatically: /dev/ttyS0 is a built-in UART, which keeps its own "
           u"number"_s;
    QTest::newRow("origin: the lowest number left")
        << PortOrigin({ 2, PortAssignment::Automatic, "/dev/serial/by-id/usb-%1", 0 }, file)
        << u"Com2 is numbered automatically: the lowest number left for "
           u"/dev/serial/by-id/usb-%1"_s;
    // The same step of one in the other direction: Com3 stands for ttyS2, as 3 - 1 = 2.
    QTest::newRow("origin: nothing present takes it")
        << PortOrigin({ 3, PortAssignment::Fallback, "/dev/ttyS2", 0 }, file)
        << u"Com3 is numbered automatically: no serial device present takes it, so it stands "
           u"for the built-in UART /dev/ttyS2"_s;
}

void tst_SerialFailures::text()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Only strings are compared, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_SerialFailures)
#include "tst_serialfailures.moc"
