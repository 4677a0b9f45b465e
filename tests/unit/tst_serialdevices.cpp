/*
 * Checks two functions: SerialDevicesAdvice, which words how to make a device that is present the
 * port asked for, and StableDeviceName, which looks for a device's link in a folder of stable
 * names. The advice rows hand in the device list, the assignment and the path of ports.conf, and
 * stableName uses temporary files and links, so no serial hardware is needed. Each _data function
 * fills the columns that the test of the same name fetches, one run for each row.
 */
#include "app/serial/serialdevices.h"

#include "app/serial/portadvice.h"
#include "app/serial/portnumbering.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

// Makes the list known to QMetaType, by which QTest stores and fetches a column of this type.
Q_DECLARE_METATYPE(QList<SerialDevice>)

namespace {

// Fills the members in order: stable path, description, maker, own path. The rows that use it
// expect the stable path in the advice, and /dev/ttyUSB0 does not appear in their texts.
// ftdi(u"A"_s) gives /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0.
SerialDevice ftdi(const QString &serial)
{
    return { u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_"_s + serial + u"-if00-port0"_s,
        u"FT232R USB UART"_s, u"FTDI"_s, u"/dev/ttyUSB0"_s };
}

} // namespace

class tst_SerialDevices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advice_data();
    void advice();
    void stableName_data();
    void stableName();
};

void tst_SerialDevices::advice_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("source"); // PortAssignment::Source
    // The line of ports.conf that set the port; 0 where none did.
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<SerialDevice>>("devices");
    // The device to name in the proposed line. When it is empty, the first in the list is
    // proposed, as the row with four devices shows: A is taken.
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("advice");

    // Converted to int because << gives a row the type of its argument, and that has to match the
    // int column; advice() casts back to the enum.
    const int variable = PortAssignment::Variable;
    const int configured = PortAssignment::Configured;
    const int automatic = PortAssignment::Automatic;
    const int fallback = PortAssignment::Fallback;

    QTest::newRow("none present") << 1 << fallback << 0 << QList<SerialDevice>() << QString()
                                  << u"No serial device is present on this computer"_s;
    QTest::newRow("one adapter by its stable name, description and maker: the line to add")
        << 1 << fallback << 0 << QList<SerialDevice> { ftdi(u"A10K5XYZ"_s) } << QString()
        << u"Serial device here: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-"
           u"port0 (FT232R USB UART, FTDI). To make it Com1, add the line "
           u"Com1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-port0 under [Ports] "
           u"in /home/op/.config/tervane/ports.conf"_s;
    // With neither description nor maker, no brackets follow the path. The port number appears in
    // both names: 3 gives TERVANE_COM3 and Com3.
    QTest::newRow("set by the variable: set it, or unset it and add the line")
        << 3 << variable << 0
        << QList<SerialDevice> { { u"/dev/ttyS0"_s, QString(), QString(), QString() } } << QString()
        << u"Serial device here: /dev/ttyS0. Set TERVANE_COM3 to it, or unset it and add the "
           u"line Com3=/dev/ttyS0 under [Ports] in /home/op/.config/tervane/ports.conf"_s;
    // One device has only a maker, the other only a description, and each stands in the brackets
    // without a comma. The suggestion wins over the order of the list: /dev/ttyS0 is proposed
    // although /dev/ttyACM0 comes first.
    QTest::newRow("set on a line of the file: the line to change, naming the suggested device")
        << 2 << configured << 4
        << QList<SerialDevice> { { u"/dev/ttyACM0"_s, QString(), u"Arduino (www.arduino.cc)"_s,
                                     QString() },
               { u"/dev/ttyS0"_s, u"ttyS0"_s, QString(), QString() } }
        << u"/dev/ttyS0"_s
        << u"Serial devices here: /dev/ttyACM0 (Arduino (www.arduino.cc)), /dev/ttyS0 "
           u"(ttyS0). To make one of them Com2, change line 4 of "
           u"/home/op/.config/tervane/ports.conf to Com2=/dev/ttyS0"_s;
    QTest::newRow("four: all named")
        << 1 << automatic << 0
        << QList<SerialDevice> { ftdi(u"A"_s), ftdi(u"B"_s), ftdi(u"C"_s), ftdi(u"D"_s) }
        << QString()
        << u"Serial devices here: "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0 (FT232R USB UART, FTDI), "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B-if00-port0 (FT232R USB UART, FTDI), "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_C-if00-port0 (FT232R USB UART, FTDI), "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_D-if00-port0 (FT232R USB UART, FTDI)."
           u" To make one of them Com1, add the line "
           u"Com1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0 under [Ports] in "
           u"/home/op/.config/tervane/ports.conf"_s;
    // Past four, devices are only counted: 6 - 4 = 2 more. The suggested one is the sixth, so the
    // line to add can name a device that the list leaves out.
    QTest::newRow("six: four named and 2 more")
        << 4 << fallback << 0
        << QList<SerialDevice> { { u"/dev/ttyS0"_s, QString(), QString(), QString() },
               { u"/dev/ttyS1"_s, QString(), QString(), QString() },
               { u"/dev/ttyS2"_s, QString(), QString(), QString() },
               { u"/dev/ttyS3"_s, QString(), QString(), QString() },
               { u"/dev/ttyUSB0"_s, QString(), QString(), QString() },
               { u"/dev/ttyUSB1"_s, QString(), QString(), QString() } }
        << u"/dev/ttyUSB1"_s
        << u"Serial devices here: /dev/ttyS0, /dev/ttyS1, /dev/ttyS2, /dev/ttyS3 and 2 "
           u"more. To make one of them Com4, add the line Com4=/dev/ttyUSB1 under [Ports] in "
           u"/home/op/.config/tervane/ports.conf"_s;
    // Chained QString::arg calls would take the %1 and %2 of a name already inserted for places
    // still to be filled.
    QTest::newRow("a name with %1 in it is shown as it is")
        << 1 << fallback << 0
        << QList<SerialDevice> { { u"/dev/serial/by-id/usb-x%1%2-port0"_s, u"%2"_s, u"%1"_s,
               QString() } }
        << QString()
        << u"Serial device here: /dev/serial/by-id/usb-x%1%2-port0 (%2, %1). To make it Com1, "
           u"add the line Com1=/dev/serial/by-id/usb-x%1%2-port0 under [Ports] in "
           u"/home/op/.config/tervane/ports.conf"_s;
}

void tst_SerialDevices::advice()
{
    QFETCH(int, port);
    QFETCH(int, source);
    QFETCH(int, line);
    QFETCH(QList<SerialDevice>, devices);
    QFETCH(QString, suggested);
    QFETCH(QString, advice);
    // The device path stays empty, as no row's advice shows it; port, source and line are what
    // vary.
    const PortAssignment assignment { port, PortAssignment::Source(source), QByteArray(), line };
    QCOMPARE(SerialDevicesAdvice(
                 assignment, devices, u"/home/op/.config/tervane/ports.conf"_s, suggested),
        advice);
}

void tst_SerialDevices::stableName_data()
{
    // A folder of stable names as udev makes it: links to the devices.
    QTest::addColumn<QString>("linkedAs"); // empty: no link to the device
    // True expects the path of the link, false the device's own path.
    QTest::addColumn<bool>("expectLink");
    QTest::newRow("a device with a stable name") << u"usb-FTDI_FT232R_A10K-if00-port0"_s << true;
    QTest::newRow("a device without one keeps its own path") << QString() << false;
}

void tst_SerialDevices::stableName()
{
    QFETCH(QString, linkedAs);
    QFETCH(bool, expectLink);
    QTemporaryDir byId;
    QVERIFY(byId.isValid());
    QTemporaryFile device;
    QTemporaryFile otherDevice;
    // QTemporaryFile makes its file, and has a name to give, only once it is opened; the links
    // below need that name.
    QVERIFY(device.open());
    QVERIFY(otherDevice.open());
    // Present in both rows: a link to some other device must not be taken, whether or not the
    // right one lies beside it.
    QVERIFY(QFile::link(otherDevice.fileName(), byId.filePath(u"usb-Other_Device-port0"_s)));
    if (!linkedAs.isEmpty())
        QVERIFY(QFile::link(device.fileName(), byId.filePath(linkedAs)));
    const QString expected = expectLink ? byId.filePath(linkedAs) : device.fileName();
    // The expected link is a full path inside byId, so returning the bare name of the link would
    // fail.
    QCOMPARE(StableDeviceName(device.fileName(), byId.path()), expected);
}

QTEST_GUILESS_MAIN(tst_SerialDevices)
#include "tst_serialdevices.moc"
