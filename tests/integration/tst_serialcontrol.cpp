/*
 * Checks the serial control against pseudo-terminals, so no serial hardware is needed. A test
 * makes a PtyBoard, puts its path in the variable for the port, and opens the control with
 * openLikeConnect(); bytes then pass between the board's end and the control while the event loop
 * runs. Refusals arrive as exceptions, which failureOf() turns into text for comparison. The
 * environment variables are state shared by the whole process: they must be set before the port is
 * opened, and init() clears those of Com1 and Com2 before each test. Called with --probe-open, the
 * program instead makes one attempt to open Com1 and prints the result.
 */
#include "app/serial/portdevice.h"
#include "app/serial/serialcontrol.h"
#include "app/serial/serialdevices.h"
#include "ptyboard.h"
#include "toolkit/exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The serial devices the tests give the serial control as present: one USB
// adapter, so that the advice of a refusal is the same on every machine.
const QString adapter = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"_s;
// Built from the adapter string above, which must stay defined first: objects in one source file
// are initialized in the order they are written.
const QList<SerialDevice> devicesHere { { adapter, u"FT232R USB UART"_s, u"FTDI"_s,
    u"/dev/ttyUSB0"_s } };

// Opens Com1 with the board's settings, as the connect handler does, with
// the devices the tests give as present.
void openLikeConnect(TMSComm &serial, short port = 1)
{
    // Replaces the search for devices, so that the advice in a refusal does not depend on what is
    // plugged into this machine.
    serial.portFinder().setDeviceSource([] { return devicesHere; });
    serial.setSettings(u"9600,n,8,1"_s);
    serial.setDTREnable(true);
    serial.setRTSEnable(true);
    serial.setCommPort(port);
    // Comes last, because opening uses the values set above. If it throws, those values stay in
    // the control.
    serial.setPortOpen(true);
}

// Returns the message of a toolkit Exception, or an empty string if nothing was thrown. Exceptions
// of other types pass through and are not turned into text.
QString failureOf(const std::function<void()> &use)
{
    try {
        use();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

// A refusal of Com1 that points the operator at the serial devices present:
// its own text, then on lines of their own where the port's device came
// from (here always its variable) and what would make the adapter Com1.
QString withDeviceAdvice(const QString &refusal)
{
    // The refusal must come without its full stop, which is added here. The text is joined with +
    // and not filled in with arg(), because a path inside it may hold markers such as %1. The
    // folder comes from XDG_CONFIG_HOME as it is at the time of the call.
    return refusal
        + u".\nCom1 is the device in TERVANE_COM1, which comes before ports.conf.\n"
          u"Serial device here: "_s
        + adapter
        + u" (FT232R USB UART, FTDI). Set TERVANE_COM1 to it, or unset it and add the line "
          u"Com1="_s
        + adapter + u" under [Ports] in "_s + qEnvironmentVariable("XDG_CONFIG_HOME")
        + u"/tervane/ports.conf"_s;
}

// Lets the event loop move bytes between the device and QSerialPort.
void settle(TMSComm &serial, int expected)
{
    // On a timeout the macro returns from this helper only: the failure is recorded, but the
    // calling test goes on to its next line.
    QTRY_VERIFY_WITH_TIMEOUT(serial.InBufferCount() >= expected, 2000);
}

// Makes a symbolic link at the path (as bytes), and the folders it needs.
bool makeLink(const QByteArray &link, const QString &target)
{
    // The link needs at least one slash, since everything before the last one is taken as the
    // folder. Only the folder goes through text; the link's own name is passed on as bytes, so it
    // need not be UTF-8. An existing link makes symlink() fail, and the result is then false.
    const qsizetype slash = link.lastIndexOf('/');
    QDir().mkpath(QFile::decodeName(link.left(slash)));
    return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0;
}

// The lock file QSerialPort would take for a device opened by this name,
// next to the board's own lock file.
QString lockFileNamedAfter(const PtyBoard &board, const QString &name)
{
    // Gives only the name such a file would have; nothing is created. The tests use it to show
    // that no lock file was named after a link.
    return QFileInfo(board.lockFilePath()).absolutePath() + u'/'
        + QFile::decodeName(LockFileName(QFile::encodeName(name)));
}

// Bytes with no period that a cut or a shift could hide behind.
QByteArray unrepeatedBytes(int count)
{
    // The fixed seed gives the same bytes in every run, and a shorter request gives the beginning
    // of a longer one.
    QRandomGenerator random(20261216);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// A second program that reads the same device (a modem manager probing a
// new adapter, a stray cat) and always wins: it opened the device first, so
// in each turn of the event loop it reads before the serial control does and
// takes every byte. Then it leaves errno at EAGAIN, as the event loop's own
// calls often do.
class SecondReader : public QObject {
public:
    // Must be constructed before the serial control opens the device, so that its notifier is
    // there first. The descriptor is a duplicate owned by this object and closed in the
    // destructor.
    explicit SecondReader(const PtyBoard &board)
        : m_descriptor(board.duplicatePanelEnd())
        , m_notifier(m_descriptor, QSocketNotifier::Read)
    {
        ::pipe2(m_empty, O_NONBLOCK | O_CLOEXEC);
        // take() is an ordinary member function; connecting to it by pointer needs neither a slot
        // nor the Q_OBJECT macro.
        connect(&m_notifier, &QSocketNotifier::activated, this, &SecondReader::take);
    }
    ~SecondReader() override
    {
        ::close(m_descriptor);
        ::close(m_empty[0]);
        ::close(m_empty[1]);
    }

    QByteArray taken() const { return m_taken; }
    // Stops reading but leaves the descriptor open, so the device still has a second program
    // holding it.
    void stop() { m_notifier.setEnabled(false); }

private:
    void take()
    {
        char buffer[256];
        ssize_t n;
        // Reads until nothing is left, so the descriptor has to be non-blocking: otherwise the
        // last read() would wait here and stop the event loop.
        while ((n = ::read(m_descriptor, buffer, sizeof buffer)) > 0)
            m_taken.append(buffer, n);
        char nothing;
        // Comes after the real reads so that EAGAIN is the last value left in errno. The pipe's
        // write end is kept open on purpose: with it closed, read() would return 0 for end of file
        // and leave errno alone.
        if (::read(m_empty[0], &nothing, 1) < 0 && errno != EAGAIN)
            qFatal("an empty non-blocking pipe should read EAGAIN");
    }

    // Declared before the notifier, which is constructed from it; members are initialized in this
    // order.
    int m_descriptor;
    int m_empty[2] = { -1, -1 };
    QSocketNotifier m_notifier;
    QByteArray m_taken;
};

} // namespace

// Each test uses its own control and, where it needs one, its own pseudo-terminal. What they share
// is the environment, through which a control learns its device.
class tst_SerialControl : public QObject {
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
    void anotherReaderTakingTheBytesIsNoFailure();
    void vanishedDeviceIsClosedAndReportedOnce_data();
    void vanishedDeviceIsClosedAndReportedOnce();
    void closingLeavesNoFailureBehind_data();
    void closingLeavesNoFailureBehind();
    void messagesShowPathsExactly_data();
    void messagesShowPathsExactly();
    void deviceNames_data();
    void deviceNames();
    void inputBeyondTheLimitIsDropped_data();
    void inputBeyondTheLimitIsDropped();
    void closingReleasesTheLock();
};

void tst_SerialControl::init()
{
    // A test leaves its variable set, naming a pseudo-terminal that is gone by the next test.
    // Without this the next one could start with that stale path.
    qunsetenv("TERVANE_COM1");
    qunsetenv("TERVANE_COM2");
}

void tst_SerialControl::closedPortKeepsWritesAndReadsNothing()
{
    TMSComm serial;
    serial.setSettings(u"19200,e,7,2"_s);
    serial.setDTREnable(true);
    serial.setRTSEnable(true);
    // The values differ from those openLikeConnect() uses, so reading them back shows that they
    // were stored.
    serial.setCommPort(3);
    serial.setInputLen(2);
    QCOMPARE(serial.Settings(), u"19200,e,7,2"_s);
    QVERIFY(serial.DTREnable());
    QVERIFY(serial.RTSEnable());
    QCOMPARE(serial.CommPort(), short(3));
    QCOMPARE(serial.InputLen(), short(2));
    QVERIFY(!serial.PortOpen());
    // Asking a closed port for its count gives 0 and is no error, unlike reading from it or
    // writing to it.
    QCOMPARE(serial.InBufferCount(), short(0));
    // Closing a port that is not open is accepted.
    serial.setPortOpen(false);
    QVERIFY(!serial.PortOpen());
}

void tst_SerialControl::opensWithTheLineSettings()
{
    PtyBoard board;
    QVERIFY(board.isValid());
    // The second port is used here, which also shows that the number given to setCommPort()
    // chooses the variable.
    qputenv("TERVANE_COM2", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial, 2);
    QVERIFY(serial.PortOpen());
    QCOMPARE(serial.devicePath(), board.path());

    // The settings "9600,n,8,1" must show up in the terminal's flags: 9600 in both directions, CS8
    // for eight data bits, PARENB clear for no parity and CSTOPB clear for one stop bit. Flow
    // control must be off in both forms, CRTSCTS for the hardware lines and IXON and IXOFF for
    // characters in the data.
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
    // A valid number is set first, so that the last check can tell a kept value from one changed
    // by the refused call.
    serial.setCommPort(2);
    const QString failure = failureOf([&] { serial.setCommPort(short(port)); });
    QVERIFY2(failure.startsWith(u"Invalid port number %1"_s.arg(port)), qPrintable(failure));
    QCOMPARE(serial.CommPort(), short(2));
}

void tst_SerialControl::openFailures_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing device")
        << u"/dev/tervane-no-such-device"_s
        << u"Com1 (/dev/tervane-no-such-device) does not exist: check that the board's cable "
           u"or adapter is plugged in"_s;
    QTest::newRow("not a serial device: /dev/null")
        << u"/dev/null"_s
        << u"Com1 (/dev/null) is not a serial device (Inappropriate ioctl for device)"_s;
    // The name stands for a temporary file whose path is known only at run time; the test replaces
    // it in both the device and the message.
    QTest::newRow("not a serial device: a regular file")
        << u"<regular file>"_s
        << u"Com1 (<regular file>) is not a serial device (Inappropriate ioctl for device)"_s;
}

void tst_SerialControl::openFailures()
{
    QFETCH(QString, device);
    QFETCH(QString, message);
    // Declared at this level so that the file exists until both attempts to open it are over; it
    // is deleted when the object is destroyed.
    QTemporaryFile regularFile;
    if (device == u"<regular file>") {
        QVERIFY(regularFile.open());
        device = regularFile.fileName();
        message.replace(u"<regular file>"_s, device);
    }
    qputenv("TERVANE_COM1", device.toLocal8Bit());
    message = withDeviceAdvice(message);
    TMSComm serial;
    QCOMPARE(failureOf([&] { openLikeConnect(serial); }), message);
    QVERIFY(!serial.PortOpen());
    // What was written before the refused open stays for the next attempt.
    QCOMPARE(serial.Settings(), u"9600,n,8,1"_s);
    QVERIFY(serial.DTREnable());
    // A second attempt meets the same obstacle and must give the same full message, without the
    // settings being written again.
    QCOMPARE(failureOf([&] { serial.setPortOpen(true); }), message);
}

void tst_SerialControl::deviceHeldByAnotherProgram()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    // A second control in this process plays the other program. The same refusal results, since
    // the claim on the device belongs to the open control and not to the process.
    TMSComm holder;
    openLikeConnect(holder);
    TMSComm serial;
    QCOMPARE(failureOf([&] { openLikeConnect(serial); }),
        u"Com1 (%1) is in use by another program: close that program and connect again"_s.arg(
            board.path()));
    QVERIFY(!serial.PortOpen());
    holder.setPortOpen(false);
    // The control that was refused can be used again as soon as the holder has closed.
    openLikeConnect(serial);
    QVERIFY(serial.PortOpen());
}

void tst_SerialControl::deviceTheUserMayNotOpen()
{
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    // Root may open any device, so the refusal can only be seen from a process that has given up
    // those rights, and only root can start one as another user.
    if (::geteuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv to run a probe as an unprivileged user");
    // The probe runs as nobody, who may not reach the build folder (under
    // /root it is mode 0700): it runs a copy of this program from a folder
    // everyone may enter.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Mode 0755: the unprivileged user can enter the folder and run the copy, but cannot change
    // either.
    const QFile::Permissions everyoneMayRun = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(folder.path(), everyoneMayRun));
    const QString copy
        = folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(QFile::setPermissions(copy, everyoneMayRun));
    // A pseudo-terminal belongs to its creator (root) and the tty group.
    PtyBoard board;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TERVANE_COM1"_s, board.path());
    probe.setProcessEnvironment(environment);
    // The supplementary groups are cleared as well, because membership of the tty group could
    // still open the terminal. The copy is started with --probe-open, which main() handles before
    // any test runs.
    probe.start(setpriv,
        { u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, copy, u"--probe-open"_s });
    QVERIFY(probe.waitForFinished(10000));
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    // The probe exits with 0 even when the port is refused, so another result means that it did
    // not run properly; its error output is then shown.
    QVERIFY2(
        probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, qPrintable(errors));
    // Removes the newline that the probe prints after the message.
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    QCOMPARE(output,
        u"Com1 (%1): permission denied; add your user to the dialout group (sudo usermod "
        u"-aG dialout $USER), then log out and in again"_s.arg(board.path()));
}

void tst_SerialControl::receiveDataTakesAtMostInputLenOldestFirst()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    serial.setInputLen(2);
    // The literal is in two parts because a hexadecimal escape takes every hex digit that follows:
    // written together, \x19 would swallow the 1, E and 2 as well.
    board.send("+\x19"
               "1E2");
    settle(serial, 5);
    QCOMPARE(serial.InBufferCount(), short(5));
    // With a limit of 2, the five bytes come out as 2, 2 and 1, in the order they arrived.
    QCOMPARE(serial.ReceiveData().toString(), u"+\x19"_s);
    QCOMPARE(serial.ReceiveData().toString(), u"1E"_s);
    QCOMPARE(serial.InBufferCount(), short(1));
    QCOMPARE(serial.ReceiveData().toString(), u"2"_s);
    QCOMPARE(serial.InBufferCount(), short(0));

    // A limit of 0 means no limit: one call takes everything that is waiting.
    serial.setInputLen(0);
    board.send("ABC");
    settle(serial, 3);
    QCOMPARE(serial.ReceiveData().toString(), u"ABC"_s);
}

void tst_SerialControl::everyByteValueSurvivesTheText()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    // Includes the zero byte and the values a terminal may treat as control characters, such as
    // 0x11 and 0x13, so a port left in a cooked mode would lose or change some of them.
    QByteArray all;
    for (int value = 0; value < 256; ++value)
        all.append(char(value));
    board.send(all);
    settle(serial, 256);
    // Each byte is one character with the same number, so 0xE9 becomes U+00E9 and toLatin1() gives
    // the byte back.
    QCOMPARE(serial.ReceiveData().toString().toLatin1(), all);
}

void tst_SerialControl::transmitDataQueuesItsBytes()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    serial.setTransmitData(u"3"_s);
    serial.setTransmitData(u"\xFF"_s);
    QCOMPARE(board.received(2, 2000), QByteArray("3\xFF"));
    // The euro sign, U+20AC, lies above 0xFF and has no single byte to stand for it. It is
    // refused, and the next line shows that nothing was sent in its place.
    QVERIFY(!failureOf([&] { serial.setTransmitData(u"\u20AC"_s); }).isEmpty());
    QCOMPARE(board.received(0, 50), QByteArray());
}

void tst_SerialControl::useWithoutOpenPortIsRefused()
{
    TMSComm serial;
    const QString notOpen
        = u"Operation valid only when the port is open: choose a port and press Connect"_s;
    QCOMPARE(failureOf([&] { serial.setTransmitData(u"1"_s); }), notOpen);
    // Reading is refused with the same text as writing, even though no port was ever chosen here.
    QCOMPARE(failureOf([&] { serial.ReceiveData(); }), notOpen);
}

void tst_SerialControl::anotherReaderTakingTheBytesIsNoFailure()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    // Must stand before openLikeConnect(): the order in which the two programs start watching the
    // device decides who reads first.
    SecondReader other(board);
    TMSComm serial;
    QSignalSpy gone(&serial, &TMSComm::deviceGone);
    QVERIFY(gone.isValid());
    openLikeConnect(serial);
    for (int i = 1; i <= 20; ++i) {
        board.send("A");
        QTRY_COMPARE_WITH_TIMEOUT(other.taken().size(), qsizetype(i), 2000);
        // Gives the serial control time to be woken for a byte that is already taken. It then
        // finds nothing to read, which must not count as a lost device.
        QTest::qWait(5);
        QCOMPARE(failureOf([&] { serial.InBufferCount(); }), QString());
        QVERIFY(serial.PortOpen());
    }
    QCOMPARE(other.taken(), QByteArray(20, 'A'));
    QCOMPARE(gone.count(), 0);

    // Once the other program stops, the serial control reads again.
    other.stop();
    board.send("+\x19");
    QTRY_COMPARE_WITH_TIMEOUT(serial.InBufferCount(), short(2), 2000);
    serial.setInputLen(2);
    QCOMPARE(serial.ReceiveData().toString(), u"+\x19"_s);
    QCOMPARE(gone.count(), 0);
}

void tst_SerialControl::vanishedDeviceIsClosedAndReportedOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the far side closed") << u"close"_s;
    QTest::newRow("the line hung up, as when an adapter is pulled") << u"hang up"_s;
}

void tst_SerialControl::vanishedDeviceIsClosedAndReportedOnce()
{
    QFETCH(QString, how);
    if (how == u"hang up" && ::geteuid() != 0)
        QSKIP("hanging up a pseudo-terminal (TIOCVHANGUP) needs root");
    auto board = std::make_unique<PtyBoard>();
    // Kept before the device goes, because the message is expected to name the path it had.
    const QString path = board->path();
    qputenv("TERVANE_COM1", path.toLocal8Bit());
    TMSComm serial;
    QSignalSpy gone(&serial, &TMSComm::deviceGone);
    QVERIFY(gone.isValid());
    openLikeConnect(serial);
    if (how == u"close")
        board->vanish();
    else
        QVERIFY(board->hangUp());
    // The loss is noticed through the event loop, without any call that reads or writes; this wait
    // lets the loop run.
    QTRY_VERIFY_WITH_TIMEOUT(!serial.PortOpen(), 2000);
    QCOMPARE(gone.count(), 1);
    // The signal comes once, and the text is fetched separately: the first call after the loss
    // throws it and thereby clears it.
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }),
        u"Com1 (%1) is gone: the device was removed or closed; connect again when it is "
        u"back"_s.arg(path));
    // Reported once: afterwards the port simply counts as closed.
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }), QString());
    QCOMPARE(serial.InBufferCount(), short(0));
    // Leaves time for a late second signal, which would raise the count.
    QTest::qWait(50);
    QCOMPARE(gone.count(), 1);

    // The same control must work with a new device afterwards, so nothing of the old failure may
    // remain in it. A byte is received as well, since an open port alone would not show that
    // reading works.
    PtyBoard again;
    qputenv("TERVANE_COM1", again.path().toLocal8Bit());
    openLikeConnect(serial);
    QVERIFY(serial.PortOpen());
    again.send("7");
    settle(serial, 1);
}

void tst_SerialControl::closingLeavesNoFailureBehind_data()
{
    QTest::addColumn<bool>("bytesQueued");
    QTest::addColumn<bool>("failureNoticed");
    QTest::newRow("a byte queued when the device went") << true << false;
    QTest::newRow("the device went unnoticed") << false << false;
    QTest::newRow("the device went and was noticed") << false << true;
    QTest::newRow("a byte queued, and the failure noticed") << true << true;
}

void tst_SerialControl::closingLeavesNoFailureBehind()
{
    QFETCH(bool, bytesQueued);
    QFETCH(bool, failureNoticed);
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    QSignalSpy gone(&serial, &TMSComm::deviceGone);
    QVERIFY(gone.isValid());
    openLikeConnect(serial);
    // The event loop does not run between this line and the next, so the control knows nothing of
    // the loss unless the test waits for it below.
    board.vanish();
    if (failureNoticed)
        QTRY_VERIFY_WITH_TIMEOUT(!serial.PortOpen(), 2000);
    else if (bytesQueued)
        serial.setTransmitData(u"1"_s);
    // The operator disconnects: whatever went wrong before is no news now.
    serial.setPortOpen(false);
    serial.setDTREnable(false);
    serial.setRTSEnable(false);
    // Delivers notices that were still on their way when the port was closed; they must not bring
    // the failure back.
    QCoreApplication::processEvents();
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }), QString());
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }), QString());
    QVERIFY(!serial.PortOpen());
    // The signal belongs to the moment the loss is noticed. If the operator closes the port before
    // that, it never comes.
    QCOMPARE(gone.count(), failureNoticed ? 1 : 0);
}

void tst_SerialControl::messagesShowPathsExactly_data()
{
    // Each name holds text that QString::arg would take for its own markers.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing: %1%2") << QByteArray("nodir%1%2/dev") << u"missing"_s;
    QTest::newRow("missing: %2 alone") << QByteArray("dev%2") << u"missing"_s;
    QTest::newRow("missing: %n and %%") << QByteArray("dev%n%%x") << u"missing"_s;
    QTest::newRow("missing: %L1 and %99") << QByteArray("dev%L1%99") << u"missing"_s;
    QTest::newRow("not a serial device: %2%1") << QByteArray("file%2%1") << u"regular file"_s;
    QTest::newRow("in use: %1 through a link") << QByteArray("link%1") << u"held"_s;
    QTest::newRow("gone: %1%2%% through a link") << QByteArray("link%1%2%%") << u"vanished"_s;
}

void tst_SerialControl::messagesShowPathsExactly()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, fault);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The path is put together as bytes, as the environment holds it, while the next line has the
    // text the message should show.
    const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
    const QString shownPath = QString::fromUtf8(path);
    auto board = std::make_unique<PtyBoard>();
    TMSComm holder;
    QString expected;
    if (fault == u"missing") {
        expected = withDeviceAdvice(u"Com1 ("_s + shownPath
            + u") does not exist: check that the board's cable or adapter is plugged in"_s);
    } else if (fault == u"regular file") {
        // The file is empty and is closed at the end of this block, but it stays on disk for the
        // attempt below.
        QFile file(shownPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        expected = withDeviceAdvice(u"Com1 ("_s + shownPath
            + u") is not a serial device (Inappropriate ioctl for device)"_s);
    } else {
        // The message must name both the link that was given and the device it leads to, since the
        // operator knows the first and other programs use the second.
        QVERIFY(makeLink(path, board->path()));
        const QString label = u"Com1 ("_s + shownPath + u", which is "_s + board->path() + u")"_s;
        if (fault == u"held") {
            // The holder opens the device by its own name, while the control under test goes
            // through the link. The variable can be changed afterwards because the holder already
            // has its port open.
            qputenv("TERVANE_COM1", board->path().toLocal8Bit());
            openLikeConnect(holder);
            expected = label
                + u" is in use by another program: close that program and connect "
                  u"again"_s;
        } else {
            expected = label
                + u" is gone: the device was removed or closed; the panel connects "
                  u"again when it is back"_s;
        }
    }
    // Set after the cases above, since one of them uses the same variable for the holder.
    qputenv("TERVANE_COM1", path);
    TMSComm serial;
    if (fault == u"vanished") {
        openLikeConnect(serial);
        board->vanish();
        QTRY_VERIFY_WITH_TIMEOUT(!serial.PortOpen(), 2000);
        QCOMPARE(failureOf([&] { serial.InBufferCount(); }), expected);
    } else {
        QCOMPARE(failureOf([&] { openLikeConnect(serial); }), expected);
    }
}

void tst_SerialControl::deviceNames_data()
{
    // <pty> is the board's own device, <name> the path given in TERVANE_COM1.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("holder"); // what another control opened the board by
    QTest::addColumn<QString>("message"); // empty: the board opens
    // Shared by the three rows in which another control already has the device, whichever name
    // each side used.
    const QString inUse = u" is in use by another program: close that program and connect again"_s;
    const QString tooLong = u"Com1: the device path in TERVANE_COM1 is too long (a path may have "
                            u"at most 4095 bytes, each name in it at most 255): give a shorter "
                            u"path to the device"_s;

    QTest::newRow("a link opens its device") << u"link"_s << QString() << QString();
    QTest::newRow("a link to a link") << u"link to a link"_s << QString() << QString();
    QTest::newRow("a link whose name is not UTF-8")
        << u"non-UTF-8 link"_s << QString() << QString();
    QTest::newRow("a link at a path of 279 characters")
        << u"279 characters"_s << QString() << QString();
    QTest::newRow("a bare name is taken under /dev") << u"bare name"_s << QString() << QString();
    // The link itself exists, but its target does not. The message names only the link, because
    // there is no device to add.
    QTest::newRow("a link to nothing")
        << u"dangling link"_s << QString()
        << u"Com1 (<name>) does not exist: check that the board's cable or adapter is "
           u"plugged in"_s;
    QTest::newRow("a path of 5000 characters") << u"5000 characters"_s << QString() << tooLong;
    QTest::newRow("a name of 256 bytes in a path") << u"256-byte name"_s << QString() << tooLong;
    // Here <which> becomes the real path if the given one is a link, and nothing otherwise.
    QTest::newRow("the pseudo-terminal multiplexer")
        << u"/dev/ptmx"_s << QString()
        << u"Com1 (<name><which>) is not a serial device (it is the pseudo-terminal multiplexer: "
           u"each opening makes a new pseudo-terminal with nothing on its other end)"_s;
    QTest::newRow("the multiplexer inside /dev/pts")
        << u"/dev/pts/ptmx"_s << QString()
        << u"Com1 (<name><which>) is not a serial device (it is the pseudo-terminal multiplexer: "
           u"each opening makes a new pseudo-terminal with nothing on its other end)"_s;
    QTest::newRow("held by its own name, opened through a link")
        << u"link"_s << u"<pty>"_s << u"Com1 (<name>, which is <pty>)"_s + inUse;
    QTest::newRow("held through a link, opened by its own name")
        << u"<pty>"_s << u"link"_s << u"Com1 (<pty>)"_s + inUse;
    QTest::newRow("held through one link, opened through another")
        << u"link"_s << u"link to a link"_s << u"Com1 (<name>, which is <pty>)"_s + inUse;
}

void tst_SerialControl::deviceNames()
{
    QFETCH(QString, name);
    QFETCH(QString, holder);
    QFETCH(QString, message);
    PtyBoard board;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path());
    const QByteArray link = base + "/link";
    QVERIFY(makeLink(link, board.path()));
    QVERIFY(makeLink(base + "/link to a link", QFile::decodeName(link)));

    // The path given for each kind of name.
    const auto pathFor = [&](const QString &kind) -> QByteArray {
        if (kind == u"<pty>")
            return board.path().toLocal8Bit();
        if (kind == u"link" || kind == u"link to a link")
            return base + '/' + kind.toUtf8();
        if (kind == u"non-UTF-8 link") {
            // The byte 0xE9 alone is not valid UTF-8, so this name exists only as bytes.
            const QByteArray path = base + "/x\xe9";
            return makeLink(path, board.path()) ? path : QByteArray();
        }
        if (kind == u"279 characters") {
            QByteArray path = base + '/' + QByteArray(200, 'd') + '/';
            // Fills the path up to exactly 279 bytes whatever the length of the temporary folder.
            // With a folder of 17 bytes the path so far has 17 + 1 + 200 + 1 = 219, and 60 more
            // are added.
            path += QByteArray(279 - path.size(), 'l');
            return makeLink(path, board.path()) ? path : QByteArray();
        }
        if (kind == u"bare name")
            return board.path().mid(5).toLocal8Bit();
        if (kind == u"dangling link") {
            const QByteArray path = base + "/to nothing";
            return makeLink(path, folder.path() + u"/nothing"_s) ? path : QByteArray();
        }
        if (kind == u"5000 characters") {
            QByteArray path = base;
            // The parts are 100 bytes each, well under the limit for a single name, so only the
            // length of the whole path is too great.
            while (path.size() < 5000)
                path += '/' + QByteArray(100, 'p');
            return path.left(5000);
        }
        if (kind == u"256-byte name")
            return base + '/' + QByteArray(256, 'n');
        return kind.toUtf8();
    };
    const QByteArray path = pathFor(name);
    QVERIFY(!path.isEmpty());
    // QTemporaryDir removes files by names as text: one that is not UTF-8
    // goes by its bytes.
    const auto removeLink = qScopeGuard([&] {
        // A name that is not UTF-8 changes when it is decoded and encoded again, which is how it
        // is recognized here. The guard is declared after the folder and so runs before the folder
        // removes itself.
        if (QFile::encodeName(QFile::decodeName(path)) != path)
            ::unlink(path.constData());
    });
    if (name == u"279 characters")
        QCOMPARE(path.size(), 279);

    TMSComm other;
    if (!holder.isEmpty()) {
        // Read when the holder opens its port; setting the variable to another path below does not
        // move the holder.
        qputenv("TERVANE_COM1", pathFor(holder));
        openLikeConnect(other);
        QVERIFY(other.PortOpen());
    }
    qputenv("TERVANE_COM1", path);
    TMSComm serial;
    const QString failure = failureOf([&] { openLikeConnect(serial); });
    message.replace(u"<name>"_s, QFile::decodeName(path));
    message.replace(u"<pty>"_s, board.path());
    // In containers /dev/ptmx is often a link to the one in /dev/pts.
    const QString canonical = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
    message.replace(u"<which>"_s,
        canonical == QFile::decodeName(path) ? QString() : u", which is "_s + canonical);
    // Only these two kinds of refusal go on to list the serial devices present; a device in use
    // and a path that is too long do not.
    if (message.contains(u" does not exist: "_s) || message.contains(u" is not a serial device "_s))
        message = withDeviceAdvice(message);
    QCOMPARE(failure, message);
    QCOMPARE(serial.PortOpen(), message.isEmpty());
    // The rest concerns only the rows in which the port opened.
    if (!message.isEmpty())
        return;

    // The device is locked by its own name, as every other serial program
    // locks it, and never by the path that led to it.
    QCOMPARE(serial.devicePath(), QFile::decodeName(path));
    QVERIFY(QFile::exists(board.lockFilePath()));
    const QString lockNamedAfterPath = lockFileNamedAfter(board, QFile::decodeName(path));
    // A given path can lead to the same lock file name as the device itself, as for the board's
    // own path. Only a different name can be checked for absence.
    if (lockNamedAfterPath != board.lockFilePath())
        QVERIFY(!QFile::exists(lockNamedAfterPath));
    // One byte in each direction shows that the opened device is really the board and not merely
    // something that could be opened.
    board.send("7");
    settle(serial, 1);
    QCOMPARE(serial.ReceiveData().toString(), u"7"_s);
    serial.setTransmitData(u"2"_s);
    QCOMPARE(board.received(1, 2000), QByteArray("2"));
    serial.setPortOpen(false);
    QVERIFY(!QFile::exists(board.lockFilePath()));
}

void tst_SerialControl::inputBeyondTheLimitIsDropped_data()
{
    // The serial control keeps at most 262144 bytes waiting.
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("kept");
    // The rows lie well below the limit, on it, one byte above it and at four times its size,
    // where three quarters are lost.
    QTest::newRow("a minute's backlog of a full-rate board is kept whole") << 46080 << 46080;
    QTest::newRow("exactly the limit: nothing dropped") << 262144 << 262144;
    QTest::newRow("one byte over: that byte dropped") << 262145 << 262144;
    QTest::newRow("a megabyte: the first 262144 bytes kept") << 1048576 << 262144;
}

void tst_SerialControl::inputBeyondTheLimitIsDropped()
{
    QFETCH(int, sent);
    QFETCH(int, kept);
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    TMSComm serial;
    openLikeConnect(serial);
    // Without a repeating pattern, input that lost bytes at the front instead of the end could not
    // pass for the right one.
    const QByteArray bytes = unrepeatedBytes(sent);
    board.send(bytes);
    // Let every byte reach the serial control before anything is read: the
    // pseudo-terminal must stay empty for a while, since bytes still on
    // their way through it show up in bursts. A loaded machine may take long.
    int emptyLooks = 0;
    const QDeadlineTimer deadline(60000);
    while (emptyLooks < 10 && !deadline.hasExpired()) {
        QTest::qWait(20);
        // Ten looks in a row must find the terminal empty, about 200 ms in all; a single look that
        // finds bytes starts the count again. The waiting also runs the event loop, in which the
        // control does its reading.
        emptyLooks = board.unreadByPanel() == 0 ? emptyLooks + 1 : 0;
    }
    QVERIFY2(emptyLooks >= 10, "the serial control did not read the pseudo-terminal empty");

    const QString dropped = u"Com1 ("_s + board.path()
        + u") sends faster than the panel reads: 262144 bytes are waiting, and what arrives "
          u"beyond them is dropped until they are read (one report each 10 ms)"_s;
    // The loss is reported by the first call after it, and only if there was one: 262145 bytes
    // give the message, 262144 give none.
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }), sent > kept ? dropped : QString());
    // Said once; the port stays open and what was kept waits as it came.
    QCOMPARE(failureOf([&] { serial.InBufferCount(); }), QString());
    QVERIFY(serial.PortOpen());
    serial.setInputLen(2);
    // The oldest bytes are the ones kept, so the first two read must be the first two sent.
    QCOMPARE(serial.ReceiveData().toString().toLatin1(), bytes.left(2));
    serial.setInputLen(0);
    const QByteArray waiting = serial.ReceiveData().toString().toLatin1();
    // The two bytes already taken above are added back before the comparison with the number that
    // should have been kept.
    QCOMPARE(waiting.size() + 2, kept);
    QVERIFY(waiting == bytes.mid(2, kept - 2));

    // Once read, the input takes bytes again, and does not repeat the report.
    board.send("+\x19");
    QTRY_VERIFY_WITH_TIMEOUT(serial.InBufferCount() >= 2, 20000);
    QCOMPARE(serial.ReceiveData().toString(), u"+\x19"_s);
}

void tst_SerialControl::closingReleasesTheLock()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
    {
        // The inner block ends the control's life before the checks below, while the board stays
        // to receive.
        TMSComm serial;
        openLikeConnect(serial);
        QVERIFY(QFile::exists(board.lockFilePath()));
        serial.setPortOpen(false);
        QVERIFY(!QFile::exists(board.lockFilePath()));
        // Opening again after closing needs the lock file to be gone, and leaves the control open
        // for its destructor.
        openLikeConnect(serial);
        serial.setTransmitData(u"8"_s);
    }
    // Destroying an open control closes it, after sending what was queued.
    QVERIFY(!QFile::exists(board.lockFilePath()));
    // The byte was only queued when the control was destroyed, so it must have been written out
    // before the device was closed.
    QCOMPARE(board.received(1, 1000), QByteArray("8"));
}

int main(int argc, char **argv)
{
    // Handled before Qt Test sees the arguments, since it would not know this option. The process
    // started by deviceTheUserMayNotOpen() ends up here.
    if (argc == 2 && qstrcmp(argv[1], "--probe-open") == 0) {
        QCoreApplication app(argc, argv);
        TMSComm serial;
        // Prints an empty line if the port opens, otherwise the refusal.
        std::printf("%s\n", qPrintable(failureOf([&] { openLikeConnect(serial); })));
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_SerialControl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialcontrol.moc"
