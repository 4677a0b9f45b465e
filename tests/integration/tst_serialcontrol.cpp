#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Opens Com1 with the board's settings, as the connect handler does.
void openLikeConnect(TMSComm &serial, short port = 1)
{
    serial.setSettings(u"9600,n,8,1"_qs);
    serial.setDTREnable(true);
    serial.setRTSEnable(true);
    serial.setCommPort(port);
    serial.setPortOpen(true);
}

QString failureOf(const std::function<void()> &use)
{
    try {
        use();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

// Lets the event loop move bytes between the device and QSerialPort.
void settle(TMSComm &serial, int expected)
{
    QTRY_VERIFY_WITH_TIMEOUT(serial.InBufferCount() >= expected, 2000);
}

} // namespace

class tst_SerialControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void closedPortKeepsWritesAndReadsNothing();
    void opensWithTheLineSettings();
    void portNumberOutsideOneToFourIsRefused_data();
    void portNumberOutsideOneToFourIsRefused();
    void openFailures_data();
    void openFailures();
    void deviceHeldByAnotherProgram();
    void deviceTheUserMayNotOpen();
    void receiveDataTakesAtMostInputLenOldestFirst();
    void everyByteValueSurvivesTheText();
    void transmitDataQueuesItsBytes();
    void useWithoutOpenPortIsRefused();
    void vanishedDeviceIsClosedAndReportedOnce();
    void closingReleasesTheLock();
};

void tst_SerialControl::init()
{
    qunsetenv("TERVANE_COM1");
    qunsetenv("TERVANE_COM2");
}

void tst_SerialControl::closedPortKeepsWritesAndReadsNothing()
{
    TMSComm serial;
    serial.setSettings(u"19200,e,7,2"_qs);
    serial.setDTREnable(true);
    serial.setRTSEnable(true);
    serial.setCommPort(3);
    serial.setInputLen(2);
    QCOMPARE(serial.Settings(), u"19200,e,7,2"_qs);
    QVERIFY(serial.DTREnable());
    QVERIFY(serial.RTSEnable());
    QCOMPARE(serial.CommPort(), short(3));
    QCOMPARE(serial.InputLen(), short(2));
    QVERIFY(!serial.PortOpen());
    QCOMPARE(serial.InBufferCount(), short(0));
    // Closing a port that is not open is accepted.
    serial.setPortOpen(false);
    QVERIFY(!serial.PortOpen());
}

void tst_SerialControl::opensWithTheLineSettings()
{
    PtyBoard board;
    QVERIFY(board.isValid());
    qputenv("TERVANE_COM2", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial, 2);
    QVERIFY(serial.PortOpen());
    QCOMPARE(serial.devicePath(), board.path());

    const termios line = board.lineSettings();
    QCOMPARE(cfgetispeed(&line), speed_t(B9600));
    QCOMPARE(cfgetospeed(&line), speed_t(B9600));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
    // Opening sends nothing to the board.
    QCOMPARE(board.received(0, 100), QByteArray());
}

void tst_SerialControl::portNumberOutsideOneToFourIsRefused_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("zero") << 0;
    QTest::newRow("five") << 5;
    QTest::newRow("negative") << -1;
}

void tst_SerialControl::portNumberOutsideOneToFourIsRefused()
{
    QFETCH(int, port);
    TMSComm serial;
    serial.setCommPort(2);
    const QString failure = failureOf([&] { serial.setCommPort(short(port)); });
    QVERIFY2(failure.startsWith(u"Invalid port number %1"_qs.arg(port)), qPrintable(failure));
    QCOMPARE(serial.CommPort(), short(2));
}

void tst_SerialControl::openFailures_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing device")
            << u"/dev/tervane-no-such-device"_qs
            << u"Com1 (/dev/tervane-no-such-device) does not exist: check that the board's cable "
               u"or adapter is plugged in, or set TERVANE_COM1 to its device"_qs;
    QTest::newRow("not a serial device: /dev/null")
            << u"/dev/null"_qs
            << u"Com1 (/dev/null) is not a serial device (Inappropriate ioctl for device)"_qs;
    QTest::newRow("not a serial device: a regular file")
            << u"<regular file>"_qs
            << u"Com1 (<regular file>) is not a serial device (Inappropriate ioctl for device)"_qs;
}

void tst_SerialControl::openFailures()
{
    QFETCH(QString, device);
    QFETCH(QString, message);
    QTemporaryFile regularFile;
    if (device == u"<regular file>") {
        QVERIFY(regularFile.open());
        device = regularFile.fileName();
        message.replace(u"<regular file>"_qs, device);
    }
    qputenv("TERVANE_COM1", device.toLocal8Bit());
    TMSComm serial;
    QCOMPARE(failureOf([&] { openLikeConnect(serial); }), message);
    QVERIFY(!serial.PortOpen());
    // What was written before the refused open stays for the next attempt.
    QCOMPARE(serial.Settings(), u"9600,n,8,1"_qs);
    QVERIFY(serial.DTREnable());
    QCOMPARE(failureOf([&] { serial.setPortOpen(true); }), message);
}

void tst_SerialControl::deviceHeldByAnotherProgram()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm holder;
    openLikeConnect(holder);
    TMSComm serial;
    QCOMPARE(failureOf([&] { openLikeConnect(serial); }),
             u"Com1 (%1) is in use by another program: close that program and connect again"_qs
                     .arg(board.path()));
    QVERIFY(!serial.PortOpen());
    holder.setPortOpen(false);
    openLikeConnect(serial);
    QVERIFY(serial.PortOpen());
}

void tst_SerialControl::deviceTheUserMayNotOpen()
{
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
    if (::geteuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv to run a probe as an unprivileged user");
    // A pseudo-terminal belongs to its creator (root) and the tty group.
    PtyBoard board;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TERVANE_COM1"_qs, board.path());
    probe.setProcessEnvironment(environment);
    probe.start(setpriv, {u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs,
                          QCoreApplication::applicationFilePath(), u"--probe-open"_qs});
    QVERIFY(probe.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    QCOMPARE(output,
             u"Com1 (%1): permission denied; add your user to the dialout group (sudo usermod "
             u"-aG dialout $USER), then log out and in again"_qs.arg(board.path()));
}

void tst_SerialControl::receiveDataTakesAtMostInputLenOldestFirst()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    serial.setInputLen(2);
    board.send("+\x19" "1E2");
    settle(serial, 5);
    QCOMPARE(serial.InBufferCount(), short(5));
    QCOMPARE(serial.ReceiveData().toString(), u"+\x19"_qs);
    QCOMPARE(serial.ReceiveData().toString(), u"1E"_qs);
    QCOMPARE(serial.InBufferCount(), short(1));
    QCOMPARE(serial.ReceiveData().toString(), u"2"_qs);
    QCOMPARE(serial.InBufferCount(), short(0));

    serial.setInputLen(0);
    board.send("ABC");
    settle(serial, 3);
    QCOMPARE(serial.ReceiveData().toString(), u"ABC"_qs);
}

void tst_SerialControl::everyByteValueSurvivesTheText()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    QByteArray all;
    for (int value = 0; value < 256; ++value)
        all.append(char(value));
    board.send(all);
    settle(serial, 256);
    QCOMPARE(serial.ReceiveData().toString().toLatin1(), all);
}

void tst_SerialControl::transmitDataQueuesItsBytes()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    serial.setTransmitData(u"3"_qs);
    serial.setTransmitData(u"\xFF"_qs);
    QCOMPARE(board.received(2, 2000), QByteArray("3\xFF"));
    QVERIFY(!failureOf([&] { serial.setTransmitData(u"\u20AC"_qs); }).isEmpty());
    QCOMPARE(board.received(0, 50), QByteArray());
}

void tst_SerialControl::useWithoutOpenPortIsRefused()
{
    TMSComm serial;
    const QString notOpen =
            u"Operation valid only when the port is open: choose a port and press Connect"_qs;
    QCOMPARE(failureOf([&] { serial.setTransmitData(u"1"_qs); }), notOpen);
    QCOMPARE(failureOf([&] { serial.ReceiveData(); }), notOpen);
}

void tst_SerialControl::vanishedDeviceIsClosedAndReportedOnce()
{
    auto board = std::make_unique<PtyBoard>();
    const QString path = board->path();
    qputenv("TERVANE_COM1", path.toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    board->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(!serial.PortOpen(), 2000);
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }),
             u"Com1 (%1) is gone: the device was removed or closed; connect again when it is "
             u"back"_qs.arg(path));
    // Reported once: afterwards the port simply counts as closed.
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }), QString());
    QCOMPARE(serial.InBufferCount(), short(0));

    PtyBoard again;
    qputenv("TERVANE_COM1", again.path().toLocal8Bit());
    openLikeConnect(serial);
    QVERIFY(serial.PortOpen());
    again.send("7");
    settle(serial, 1);
}

void tst_SerialControl::closingReleasesTheLock()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    {
        TMSComm serial;
        openLikeConnect(serial);
        QVERIFY(QFile::exists(board.lockFilePath()));
        serial.setPortOpen(false);
        QVERIFY(!QFile::exists(board.lockFilePath()));
        openLikeConnect(serial);
        serial.setTransmitData(u"8"_qs);
    }
    // Destroying an open control closes it, after sending what was queued.
    QVERIFY(!QFile::exists(board.lockFilePath()));
    QCOMPARE(board.received(1, 1000), QByteArray("8"));
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--probe-open") == 0) {
        QCoreApplication app(argc, argv);
        TMSComm serial;
        std::printf("%s\n", qPrintable(failureOf([&] { openLikeConnect(serial); })));
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_SerialControl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialcontrol.moc"
