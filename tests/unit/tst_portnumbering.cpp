/*
 * Checks which device each of the ports Com1 to Com4 gets from NumberPorts. The rows set out the
 * order of the sources: a variable, a usable line of ports.conf, a built-in UART at its own
 * number, the remaining devices in the order of their names, and last a fixed fallback.
 * numbering() first adds the stored entries to the text of the file, then parses it and passes it
 * on with the variables and devices. Each assignment is turned into a short text, so that one list
 * comparison covers both source and device.
 */
#include "app/serial/portnumbering.h"

#include "app/serial/portsconfig.h"
#include "app/serial/serialdevices.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test takes a type as a table column only if the meta-type system knows it.
Q_DECLARE_METATYPE(QList<SerialDevice>)

namespace {

const QString byId = u"/dev/serial/by-id/"_s;

// An adapter on USB, by its stable name and the node it leads to.
SerialDevice usb(const QString &name, const QString &node)
{
    // The path is the stable name, which the assignments report; the node is given as well, since
    // a variable may name the same adapter by it.
    return { byId + name, u"USB UART"_s, QString(), node };
}

// A device with no stable name (a built-in UART, a platform one).
SerialDevice plain(const QString &node)
{
    // Path and node are the same here, so such a device is sorted and reported by its node.
    return { node, QString(), QString(), node };
}

// Names sort as text, and the rows rely on it: "usb-1a86" comes before "usb-F", and "A10K" before
// "B20K", which gives the order early, boardA, boardB.
const SerialDevice boardA
    = usb(u"usb-FTDI_FT232R_USB_UART_A10K5AAA-if00-port0"_s, u"/dev/ttyUSB0"_s);
const SerialDevice boardB
    = usb(u"usb-FTDI_FT232R_USB_UART_B20K5BBB-if00-port0"_s, u"/dev/ttyUSB1"_s);
// Plugged in after boardA, yet first in the order of stable names.
const SerialDevice early = usb(u"usb-1a86_USB_Serial-if00-port0"_s, u"/dev/ttyUSB1"_s);
const SerialDevice uart0 = plain(u"/dev/ttyS0"_s);

QString line(const SerialDevice &device, const QString &port)
{
    // numbering() cuts this text at fixed places, so the port must be "Com" and one digit.
    return port + u'=' + device.path;
}

} // namespace

class tst_PortNumbering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbering_data();
    void numbering();
};

void tst_PortNumbering::numbering_data()
{
    // variables: TERVANE_COM1 to TERVANE_COM4 ("" for unset).
    // stored: numbers the panel kept in ports.conf at earlier Connects, as
    // "ComN=device", added to the file as the panel adds them.
    // expected: Com1 to Com4, each "<source> <device>"; source is
    // "variable", "line N" (of ports.conf), "uart", "automatic" or
    // "fallback".
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("portsConf");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QList<SerialDevice>>("devices");
    QTest::addColumn<QStringList>("expected");

    const QStringList unset { QString(), QString(), QString(), QString() };
    // The fallback number is one below the port number: Com1 is ttyS0 and Com4 is ttyS3.
    const QStringList fallbacks { u"fallback /dev/ttyS0"_s, u"fallback /dev/ttyS1"_s,
        u"fallback /dev/ttyS2"_s, u"fallback /dev/ttyS3"_s };
    // Changes one port in a copy of the list, so that unset and fallbacks stay whole for the other
    // rows. Ports count from 1 and the list from 0: port 2 sets list[1].
    auto with = [](QStringList list, int port, const QString &value) {
        list[port - 1] = value;
        return list;
    };

    QTest::newRow("nothing set, nothing present: the built-in UARTs as ever")
        << unset << QByteArray() << QStringList() << QList<SerialDevice>() << fallbacks;
    QTest::newRow("one board on USB alone is Com1")
        << unset << QByteArray() << QStringList() << QList<SerialDevice> { boardA }
        << with(fallbacks, 1, u"automatic "_s + boardA.path);
    QTest::newRow("beside a real UART the UART keeps Com1 and the board is Com2")
        << unset << QByteArray() << QStringList() << QList<SerialDevice> { uart0, boardA }
        << with(with(fallbacks, 1, u"uart /dev/ttyS0"_s), 2, u"automatic "_s + boardA.path);
    // The UART is placed first, at 2 + 1 = Com3. The board then takes the lowest free number,
    // Com1, and the two ports left over fall back.
    QTest::newRow("a UART keeps its own number: ttyS2 is Com3")
        << unset << QByteArray() << QStringList()
        << QList<SerialDevice> { plain(u"/dev/ttyS2"_s), boardA }
        << QStringList { u"automatic "_s + boardA.path, u"fallback /dev/ttyS1"_s,
               u"uart /dev/ttyS2"_s, u"fallback /dev/ttyS3"_s };
    QTest::newRow("two adapters in the order of their stable names, not of their listing")
        << unset << QByteArray() << QStringList() << QList<SerialDevice> { boardB, boardA }
        << with(
               with(fallbacks, 1, u"automatic "_s + boardA.path), 2, u"automatic "_s + boardB.path);
    // The board comes first because "/dev/serial" sorts before "/dev/ttyAMA0".
    QTest::newRow("a device without a stable name goes by its path")
        << unset << QByteArray() << QStringList()
        << QList<SerialDevice> { plain(u"/dev/ttyAMA0"_s), boardA }
        << with(with(fallbacks, 1, u"automatic "_s + boardA.path), 2, u"automatic /dev/ttyAMA0"_s);
    // The line for Com1 in ports.conf gives way completely: /dev/ttyUSB9 is not moved to another
    // port.
    QTest::newRow("the variable comes first")
        << with(unset, 1, u"/dev/pts/7"_s) << QByteArray("[Ports]\nCom1=/dev/ttyUSB9\n")
        << QStringList() << QList<SerialDevice> { boardA }
        << with(with(fallbacks, 1, u"variable /dev/pts/7"_s), 2, u"automatic "_s + boardA.path);
    QTest::newRow("an empty variable counts as unset")
        << with(unset, 1, QString()) << QByteArray() << QStringList()
        << QList<SerialDevice> { boardA } << with(fallbacks, 1, u"automatic "_s + boardA.path);
    QTest::newRow("a line of ports.conf comes before the devices present")
        << unset << (u"# my boards\n[Ports]\n"_s + line(boardA, u"Com2"_s)).toUtf8()
        << QStringList() << QList<SerialDevice> { boardA, boardB }
        << with(with(fallbacks, 1, u"automatic "_s + boardB.path), 2, u"line 3 "_s + boardA.path);
    // The variable says /dev/ttyUSB0 while the path of boardA is its stable name, so only the node
    // shows that they are the same adapter.
    QTest::newRow("a device that a variable names by its node gets no second number")
        << with(unset, 3, u"/dev/ttyUSB0"_s) << QByteArray() << QStringList()
        << QList<SerialDevice> { boardA, boardB }
        << QStringList { u"automatic "_s + boardB.path, u"fallback /dev/ttyS1"_s,
               u"variable /dev/ttyUSB0"_s, u"fallback /dev/ttyS3"_s };
    // ttyS0 would be Com1, but that is taken, so it joins the sorted devices. The board's path
    // sorts before it, which makes them Com2 and Com3.
    QTest::newRow("a UART whose number a variable takes is numbered like the others")
        << with(unset, 1, u"/dev/pts/3"_s) << QByteArray() << QStringList()
        << QList<SerialDevice> { uart0, boardA }
        << QStringList { u"variable /dev/pts/3"_s, u"automatic "_s + boardA.path,
               u"automatic /dev/ttyS0"_s, u"fallback /dev/ttyS3"_s };
    // By its own number ttyS5 would be Com6, which does not exist, so it gets the first free port.
    QTest::newRow("a UART beyond Com4 is numbered like the others")
        << unset << QByteArray() << QStringList() << QList<SerialDevice> { plain(u"/dev/ttyS5"_s) }
        << with(fallbacks, 1, u"automatic /dev/ttyS5"_s);
    QTest::newRow("a kept number stays when an adapter that sorts first is plugged in")
        << unset << QByteArray() << QStringList { line(boardA, u"Com1"_s) }
        << QList<SerialDevice> { early, boardA }
        << with(with(fallbacks, 1, u"line 2 "_s + boardA.path), 2, u"automatic "_s + early.path);
    // The line counts even though boardA is not among the devices, so boardB gets Com1 and Com2 is
    // not given away.
    QTest::newRow("a kept board that is unplugged keeps its number: Com2 leads nowhere")
        << unset << QByteArray() << QStringList { line(boardA, u"Com2"_s) }
        << QList<SerialDevice> { boardB }
        << with(with(fallbacks, 1, u"automatic "_s + boardB.path), 2, u"line 2 "_s + boardA.path);
    QTest::newRow("two kept boards, under the user's own lines")
        << unset << QByteArray("; the lab bench\n[Ports]\nCom4=/dev/ttyACM0\n")
        << QStringList { line(boardA, u"Com1"_s), line(boardB, u"Com2"_s) }
        << QList<SerialDevice> { boardB, early, boardA }
        << QStringList { u"line 4 "_s + boardA.path, u"line 5 "_s + boardB.path,
               u"automatic "_s + early.path, u"line 3 /dev/ttyACM0"_s };
    // Left out are an empty value, a device without its full path, a port above 4, a line without
    // "=" and an entry in another section. None of them may stop the reading or hold a number.
    QTest::newRow("lines it cannot use are left out and the other rules go on")
        << unset
        << QByteArray("[Ports]\nCom1=\nCom2=ttyUSB0\nCom5=/dev/ttyUSB3\ngarbage\n[Other]\n"
                      "Com3=/dev/ttyUSB4\n")
        << QStringList() << QList<SerialDevice> { boardA, boardB }
        << with(
               with(fallbacks, 1, u"automatic "_s + boardA.path), 2, u"automatic "_s + boardB.path);
    QTest::newRow("a number kept after the user's empty line for that port")
        << unset << QByteArray("[Ports]\nCom1=\n") << QStringList { line(boardA, u"Com1"_s) }
        << QList<SerialDevice> { boardA } << with(fallbacks, 1, u"line 3 "_s + boardA.path);
    QTest::newRow("the first usable line for a port counts")
        << unset << QByteArray("[Ports]\nCom1=/dev/ttyACM0\nCom1=/dev/ttyACM1\n") << QStringList()
        << QList<SerialDevice>() << with(fallbacks, 1, u"line 2 /dev/ttyACM0"_s);
    // The carriage return at the end must not become part of the device name.
    QTest::newRow("CRLF line ends and blanks around the = are read")
        << unset << QByteArray("[Ports]\r\n  Com3 = /dev/ttyACM0  \r\n") << QStringList()
        << QList<SerialDevice>() << with(fallbacks, 3, u"line 2 /dev/ttyACM0"_s);
    // Four devices fill the four ports, so no fallback is left and the last device by name is
    // passed over.
    QTest::newRow("a fifth device present gets no number")
        << unset << QByteArray() << QStringList()
        << QList<SerialDevice> { plain(u"/dev/ttyACM0"_s), plain(u"/dev/ttyACM1"_s),
               plain(u"/dev/ttyACM2"_s), plain(u"/dev/ttyACM3"_s), plain(u"/dev/ttyACM4"_s) }
        << QStringList { u"automatic /dev/ttyACM0"_s, u"automatic /dev/ttyACM1"_s,
               u"automatic /dev/ttyACM2"_s, u"automatic /dev/ttyACM3"_s };
}

void tst_PortNumbering::numbering()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, portsConf);
    QFETCH(QStringList, stored);
    QFETCH(QList<SerialDevice>, devices);
    QFETCH(QStringList, expected);

    // Each entry is added to the result of the one before, so the order in the list decides the
    // line numbers.
    for (const QString &kept : std::as_const(stored)) {
        // In "Com2=/dev/x" the character at 3 is the port digit, and the device starts at 5, after
        // the "=".
        const int port = kept.mid(3, 1).toInt();
        portsConf = PortsConfig::withEntry(portsConf, port, kept.mid(5).toUtf8());
    }
    std::array<QByteArray, 4> values;
    // An unset variable turns into an empty byte array here, so unset and empty look the same to
    // NumberPorts.
    for (int i = 0; i < 4; ++i)
        values.at(i) = variables.at(i).toUtf8();
    const std::array<PortAssignment, 4> ports
        = NumberPorts(values, PortsConfig::parse(portsConf), devices);

    QStringList found;
    for (const PortAssignment &port : ports) {
        QString source;
        // There is no default branch: a source not listed here would leave the text empty and fail
        // the comparison below.
        switch (port.source) {
        case PortAssignment::Variable:
            source = u"variable"_s;
            break;
        case PortAssignment::Configured:
            // The line number is read for this source only, since the others do not come from the
            // file.
            source = u"line "_s + QString::number(port.line);
            break;
        case PortAssignment::BuiltInUart:
            source = u"uart"_s;
            break;
        case PortAssignment::Automatic:
            source = u"automatic"_s;
            break;
        case PortAssignment::Fallback:
            source = u"fallback"_s;
            break;
        }
        found << source + u' ' + QString::fromUtf8(port.device);
    }
    // Comparing whole lists makes a failure show the first port that differs.
    QCOMPARE(found, expected);
    // The texts do not include the port number, so it is checked apart: the entry at index 0 must
    // be port 1.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(ports.at(i).port, i + 1);
}

QTEST_GUILESS_MAIN(tst_PortNumbering)
#include "tst_portnumbering.moc"
