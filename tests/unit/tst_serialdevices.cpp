#include "app/serial/serialdevices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<SerialDevice>)

namespace {

SerialDevice ftdi(const QString &serial)
{
    return { u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_"_s + serial + u"-if00-port0"_s,
        u"FT232R USB UART"_s, u"FTDI"_s };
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
    QTest::addColumn<QList<SerialDevice>>("devices");
    QTest::addColumn<QString>("advice");

    QTest::newRow("none present") << 1 << QList<SerialDevice>()
                                  << u"No serial device is present on this computer"_s;
    QTest::newRow("one adapter by its stable name, description and maker")
        << 1 << QList<SerialDevice> { ftdi(u"A10K5XYZ"_s) }
        << u"Serial device here: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-"
           u"port0 (FT232R USB UART, FTDI). Set TERVANE_COM1 to it"_s;
    QTest::newRow("the variable of the port asked for")
        << 3 << QList<SerialDevice> { { u"/dev/ttyS0"_s, QString(), QString() } }
        << u"Serial device here: /dev/ttyS0. Set TERVANE_COM3 to it"_s;
    QTest::newRow("a maker without a description")
        << 2
        << QList<SerialDevice> { { u"/dev/ttyACM0"_s, QString(), u"Arduino (www.arduino.cc)"_s },
               { u"/dev/ttyS0"_s, u"ttyS0"_s, QString() } }
        << u"Serial devices here: /dev/ttyACM0 (Arduino (www.arduino.cc)), /dev/ttyS0 "
           u"(ttyS0). Set TERVANE_COM2 to one of them"_s;
    QTest::newRow("four: all named")
        << 1 << QList<SerialDevice> { ftdi(u"A"_s), ftdi(u"B"_s), ftdi(u"C"_s), ftdi(u"D"_s) }
        << u"Serial devices here: "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0 (FT232R USB UART, FTDI), "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B-if00-port0 (FT232R USB UART, FTDI), "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_C-if00-port0 (FT232R USB UART, FTDI), "
           u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_D-if00-port0 (FT232R USB UART, FTDI)."
           u" Set TERVANE_COM1 to one of them"_s;
    QTest::newRow("six: four named and 2 more")
        << 4
        << QList<SerialDevice> { { u"/dev/ttyS0"_s, QString(), QString() },
               { u"/dev/ttyS1"_s, QString(), QString() }, { u"/dev/ttyS2"_s, QString(), QString() },
               { u"/dev/ttyS3"_s, QString(), QString() },
               { u"/dev/ttyUSB0"_s, QString(), QString() },
               { u"/dev/ttyUSB1"_s, QString(), QString() } }
        << u"Serial devices here: /dev/ttyS0, /dev/ttyS1, /dev/ttyS2, /dev/ttyS3 and 2 "
           u"more. Set TERVANE_COM4 to one of them"_s;
    QTest::newRow("a name with %1 in it is shown as it is")
        << 1 << QList<SerialDevice> { { u"/dev/serial/by-id/usb-x%1%2-port0"_s, u"%2"_s, u"%1"_s } }
        << u"Serial device here: /dev/serial/by-id/usb-x%1%2-port0 (%2, %1). Set TERVANE_COM1 "
           u"to it"_s;
}

void tst_SerialDevices::advice()
{
    QFETCH(int, port);
    QFETCH(QList<SerialDevice>, devices);
    QFETCH(QString, advice);
    QCOMPARE(SerialDevicesAdvice(port, devices), advice);
}

void tst_SerialDevices::stableName_data()
{
    // A folder of stable names as udev makes it: links to the devices.
    QTest::addColumn<QString>("linkedAs"); // empty: no link to the device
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
    QVERIFY(device.open());
    QVERIFY(otherDevice.open());
    QVERIFY(QFile::link(otherDevice.fileName(), byId.filePath(u"usb-Other_Device-port0"_s)));
    if (!linkedAs.isEmpty())
        QVERIFY(QFile::link(device.fileName(), byId.filePath(linkedAs)));
    const QString expected = expectLink ? byId.filePath(linkedAs) : device.fileName();
    QCOMPARE(StableDeviceName(device.fileName(), byId.path()), expected);
}

QTEST_GUILESS_MAIN(tst_SerialDevices)
#include "tst_serialdevices.moc"
