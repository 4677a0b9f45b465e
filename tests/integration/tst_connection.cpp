/*
 * Plays sequences of button clicks on the window and compares the boxes shown, the status line,
 * the selection and the real state of the port. TERVANE_COM1, 2 and 4 lead to pseudo-terminals
 * that init makes anew for each test or data row, and TERVANE_COM3 to a path that does not exist.
 * The tests of a vanished device take Com1's board away under an open port; before they connect
 * again they make a new board and set its variable again, since the path may have changed.
 */
#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "app/serial/serialdevices.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "windowsteps.h"

#include <QFile>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Must not exist on the machine running the tests, as the Com3 rows expect a refusal for that
// reason.
const QString missingDevice = u"/dev/tervane-missing-com3"_s;

// The serial devices the tests give the window as present: one USB
// adapter, so that the advice of a refusal is the same on every machine.
const QString adapter = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"_s;
// The path, both texts and the location of one device; the report for Com3 repeats the first
// three. Nothing opens this device, so it need not exist.
const QList<SerialDevice> devicesHere { { adapter, u"FT232R USB UART"_s, u"FTDI"_s,
    u"/dev/ttyUSB0"_s } };

} // namespace

class tst_Connection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void session_data();
    void session();
    void exitWhileOpenClosesWithoutTouchingThePort();
    void vanishedDeviceShowsDisconnectedAtOnce_data();
    void vanishedDeviceShowsDisconnectedAtOnce();
    void vanishedDeviceIsReportedOnceAndConnectWorksAgain();
    void eachWindowConnectsItself();

private:
    // There is no board for Com3. Tests that let Com1's board vanish put a new one in its place.
    std::unique_ptr<PtyBoard> m_com1;
    std::unique_ptr<PtyBoard> m_com2;
    std::unique_ptr<PtyBoard> m_com4;
};

void tst_Connection::init()
{
    m_com1 = std::make_unique<PtyBoard>();
    m_com2 = std::make_unique<PtyBoard>();
    m_com4 = std::make_unique<PtyBoard>();
    // A pseudo-terminal gets its path when it is made, so the variables can only be set after the
    // boards.
    qputenv("TERVANE_COM1", m_com1->path().toLocal8Bit());
    qputenv("TERVANE_COM2", m_com2->path().toLocal8Bit());
    qputenv("TERVANE_COM3", missingDevice.toLocal8Bit());
    qputenv("TERVANE_COM4", m_com4->path().toLocal8Bit());
}

// Each row gives the clicks and the state they must end in. The selection and the open port are
// separate columns because they can differ: choosing another button does not change the port that
// is open.
void tst_Connection::session_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<TColor>("statusColor");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("openPort"); // 0: none open

    // The prefixes are not part of the texts shown; session puts them there from the icon of each
    // box, so that a notice shown as an error fails.
    const QString notice = u"notice: "_s;
    const QString error = u"error: "_s;
    // The three arguments are filled in together, so %2 gets the adapter in both places. The path
    // of ports.conf starts with XDG_CONFIG_HOME as the test run's environment has it, which init
    // leaves alone.
    const QString missing = error
        + u"Com3 (%1) does not exist: check that the board's cable or adapter is "
          u"plugged in.\nCom3 is the device in TERVANE_COM3, which comes before ports.conf.\n"
          u"Serial device here: %2 (FT232R USB UART, FTDI). Set TERVANE_COM3 to it, or unset "
          u"it and add the line Com3=%2 under [Ports] in %3/tervane/ports.conf."_s.arg(
              missingDevice, adapter, qEnvironmentVariable("XDG_CONFIG_HOME"));

    QTest::newRow("start-up state")
        << QStringList() << QStringList() << u"Disconnected"_s << clRed << 0 << 0;
    QTest::newRow("connect with None only asks for a port")
        << QStringList { u"connect"_s } << QStringList { notice + u"Please Select Com Port"_s }
        << u"Disconnected"_s << clRed << 0 << 0;
    QTest::newRow("connect Com1") << QStringList { u"select 1"_s, u"connect"_s } << QStringList()
                                  << u"Connected: Com1"_s << clLime << 1 << 1;
    QTest::newRow("connect Com2") << QStringList { u"select 2"_s, u"connect"_s } << QStringList()
                                  << u"Connected: Com2"_s << clLime << 2 << 2;
    QTest::newRow("connect Com4") << QStringList { u"select 4"_s, u"connect"_s } << QStringList()
                                  << u"Connected: Com4"_s << clLime << 4 << 4;
    QTest::newRow("connect twice on the same port")
        << QStringList { u"select 1"_s, u"connect"_s, u"connect"_s }
        << QStringList { notice + u"Port Already Open"_s } << u"Connected: Com1"_s << clLime << 1
        << 1;
    // Ends with Com2 selected and Com1 open: the refused Connect neither moves the port nor puts
    // the selection back.
    QTest::newRow("another port while connected: Com1 stays")
        << QStringList { u"select 1"_s, u"connect"_s, u"select 2"_s, u"connect"_s }
        << QStringList { notice + u"Port Already Open"_s } << u"Connected: Com1"_s << clLime << 2
        << 1;
    // With a port open and None selected both notices would fit; the request for a port has to
    // win, so None is checked first.
    QTest::newRow("None while connected: the port stays open")
        << QStringList { u"select 1"_s, u"connect"_s, u"select 0"_s, u"connect"_s }
        << QStringList { notice + u"Please Select Com Port"_s } << u"Connected: Com1"_s << clLime
        << 0 << 1;
    // Disconnect also sets the selection back to None, and does so in the next row too, where no
    // port was open. A failed Connect, in the Com3 rows, leaves it where it was.
    QTest::newRow("disconnect") << QStringList { u"select 1"_s, u"connect"_s, u"disconnect"_s }
                                << QStringList() << u"Disconnected"_s << clRed << 0 << 0;
    QTest::newRow("disconnect with no port open")
        << QStringList { u"select 2"_s, u"disconnect"_s } << QStringList() << u"Disconnected"_s
        << clRed << 0 << 0;
    QTest::newRow("after disconnect another port opens")
        << QStringList { u"select 1"_s, u"connect"_s, u"disconnect"_s, u"select 2"_s, u"connect"_s }
        << QStringList() << u"Connected: Com2"_s << clLime << 2 << 2;
    QTest::newRow("a port that cannot open: report, selection kept")
        << QStringList { u"select 3"_s, u"connect"_s } << QStringList { missing }
        << u"Disconnected"_s << clRed << 3 << 0;
    QTest::newRow("a second attempt runs the whole sequence again")
        << QStringList { u"select 3"_s, u"connect"_s, u"connect"_s }
        << QStringList { missing, missing } << u"Disconnected"_s << clRed << 3 << 0;
    QTest::newRow("a failed port, then a good one")
        << QStringList { u"select 3"_s, u"connect"_s, u"select 4"_s, u"connect"_s }
        << QStringList { missing } << u"Connected: Com4"_s << clLime << 4 << 4;
}

void tst_Connection::session()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);
    QFETCH(TColor, statusColor);
    QFETCH(int, selected);
    QFETCH(int, openPort);

    MessageBoxWatcher watcher;
    TForm1 form;
    form.MSComm1->portFinder().setDeviceSource([] { return devicesHere; });
    form.show();
    playSteps(form, nullptr, steps);
    // A failed check inside playSteps only leaves that function; without this test the checks
    // below would go on with a window in the wrong state.
    if (QTest::currentTestFailed())
        return;

    QStringList shown;
    for (const MessageBoxWatcher::Box &box : watcher.boxes()) {
        QCOMPARE(box.title, TApplication::instance()->title());
        const bool isError = box.icon == QMessageBox::Critical;
        // A box that is not an error must have no icon at all, so one with a warning or question
        // icon fails here instead of passing as a notice.
        QCOMPARE(box.icon, isError ? QMessageBox::Critical : QMessageBox::NoIcon);
        shown << (isError ? u"error: "_s : u"notice: "_s) + box.text;
    }
    QCOMPARE(shown, boxes);
    QCOMPARE(form.Statelbl->Caption(), status);
    QCOMPARE(form.Statelbl->FontColor(), statusColor);
    QCOMPARE(form.ComSetRadio->ItemIndex(), selected);
    QCOMPARE(form.MSComm1->PortOpen(), openPort != 0);
    if (openPort != 0) {
        QCOMPARE(form.MSComm1->CommPort(), short(openPort));
        // No row opens Com3, so what is left after 1 and 2 is Com4.
        const PtyBoard &board = openPort == 1 ? *m_com1 : openPort == 2 ? *m_com2 : *m_com4;
        QCOMPARE(form.MSComm1->devicePath(), board.path());
        QVERIFY(QFile::exists(board.lockFilePath()));
        // Read from the pseudo-terminal itself, to see the settings that reached the line: 9600
        // baud, eight data bits, and the parity and second stop bit flags clear.
        const termios line = board.lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B9600));
        QCOMPARE(line.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
        QVERIFY(form.MSComm1->DTREnable());
        QVERIFY(form.MSComm1->RTSEnable());
    }
    // Connecting and disconnecting never send anything to the board.
    for (PtyBoard *board : { m_com1.get(), m_com2.get(), m_com4.get() })
        QCOMPARE(board->received(0, 20), QByteArray());
}

// Exit hides the window but does not destroy it, so the port can still be seen open afterwards.
// Destroying the window is what closes it, and the lock file has to go with it.
void tst_Connection::exitWhileOpenClosesWithoutTouchingThePort()
{
    MessageBoxWatcher watcher;
    // On the heap, so that the test can destroy it and then look at what is left.
    auto form = std::make_unique<TForm1>();
    form->show();
    playSteps(*form, nullptr, QStringList { u"select 1"_s, u"connect"_s });
    QVERIFY(form->MSComm1->PortOpen());
    QTest::mouseClick(form->Exitbtn, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(watcher.count(), 0);
    // The window asked nothing and the port was left to the serial control.
    QVERIFY(form->MSComm1->PortOpen());
    QVERIFY(form->MSComm1->DTREnable());
    form.reset();
    QVERIFY(!QFile::exists(m_com1->lockFilePath()));
    QCOMPARE(m_com1->received(0, 50), QByteArray());
}

// Here the test itself uses the port first after the loss, so the failure reaches it as an
// exception and no box appears.
void tst_Connection::vanishedDeviceIsReportedOnceAndConnectWorksAgain()
{
    MessageBoxWatcher watcher;
    TForm1 form;
    form.show();
    playSteps(form, nullptr, QStringList { u"select 1"_s, u"connect"_s });
    const QString path = m_com1->path();
    m_com1->vanish();
    QTRY_VERIFY(!form.MSComm1->PortOpen());
    // The failure surfaces at the next use of the port, once.
    QVERIFY_THROWS_EXCEPTION(Exception, form.MSComm1->InBufferCount());
    // The exception has used up the failure: a second call finds a closed port and gives 0 instead
    // of throwing again.
    QCOMPARE(form.MSComm1->InBufferCount(), short(0));

    m_com1 = std::make_unique<PtyBoard>();
    qputenv("TERVANE_COM1", m_com1->path().toLocal8Bit());
    playSteps(form, nullptr, QStringList { u"select 1"_s, u"connect"_s });
    // Still no box at all: neither the loss, which the test took itself, nor the new Connect
    // reported anything.
    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(form.MSComm1->PortOpen());
    QCOMPARE(form.MSComm1->devicePath(), m_com1->path());
}
void tst_Connection::eachWindowConnectsItself()
{
    // Form1 names the window made last; a window's own buttons act on it.
    MessageBoxWatcher watcher;
    TForm1 first;
    TForm1 second;
    // Form1 is the second window while only the first is clicked. A handler that went through
    // Form1 would open the port of the second and change its status line, which the last two
    // checks would catch.
    QCOMPARE(Form1, &second);
    first.show();
    playSteps(first, nullptr, QStringList { u"select 1"_s, u"connect"_s });
    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(first.MSComm1->PortOpen());
    QCOMPARE(first.Statelbl->Caption(), u"Connected: Com1"_s);
    QVERIFY(!second.MSComm1->PortOpen());
    QCOMPARE(second.Statelbl->Caption(), u"Disconnected"_s);
}

// The selection made while Com1 was open decides what the Connect after the loss does; the port
// that vanished has no say in it.
void tst_Connection::vanishedDeviceShowsDisconnectedAtOnce_data()
{
    QTest::addColumn<QStringList>("meanwhile"); // steps after connecting Com1
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("statusAfterConnect");
    QTest::addColumn<TColor>("colorAfterConnect");
    QTest::addColumn<QStringList>("noticesAfterConnect");

    QTest::newRow("Com1 still selected: one Connect opens it again")
        << QStringList() << 1 << u"Connected: Com1"_s << clLime << QStringList();
    QTest::newRow("Com2 chosen meanwhile: Connect opens Com2")
        << QStringList { u"select 2"_s } << 2 << u"Connected: Com2"_s << clLime << QStringList();
    QTest::newRow("None chosen meanwhile: Connect asks for a port")
        << QStringList { u"select 0"_s } << 0 << u"Disconnected"_s << clRed
        << QStringList { u"Please Select Com Port"_s };
}

void tst_Connection::vanishedDeviceShowsDisconnectedAtOnce()
{
    QFETCH(QStringList, meanwhile);
    QFETCH(int, selected);
    QFETCH(QString, statusAfterConnect);
    QFETCH(TColor, colorAfterConnect);
    QFETCH(QStringList, noticesAfterConnect);

    MessageBoxWatcher watcher;
    TForm1 form;
    form.show();
    playSteps(form, nullptr, QStringList { u"select 1"_s, u"connect"_s });
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com1"_s);
    // Played while the board is still there, so the choice is already made when the device goes.
    playSteps(form, nullptr, meanwhile);
    if (QTest::currentTestFailed())
        return;
    const QString path = m_com1->path();
    m_com1->vanish();

    // The moment the serial control closes the device, the status line says
    // so, before any tick has touched the port; the selection stays.
    QTRY_VERIFY(!form.MSComm1->PortOpen());
    // Checked with no further wait: the status line has to change together with the port, not at
    // some later event.
    QCOMPARE(form.Statelbl->Caption(), u"Disconnected"_s);
    QCOMPARE(form.Statelbl->FontColor(), clRed);
    QCOMPARE(form.ComSetRadio->ItemIndex(), selected);

    // One report at the next tick, none after it.
    const QString gone = u"Com1 ("_s + path
        + u") is gone: the device was removed or closed; connect again when it is back."_s;
    // Unlike the test that calls InBufferCount itself, this one leaves the failure to the window's
    // own tick, which turns it into an error box.
    QTRY_COMPARE(watcher.count(), 1);
    QCOMPARE(watcher.boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(watcher.texts(), QStringList { gone });
    // Gives later ticks time to run; a failure that was not used up by the first report would
    // bring a second box.
    QTest::qWait(100);
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(form.Statelbl->Caption(), u"Disconnected"_s);

    m_com1 = std::make_unique<PtyBoard>();
    qputenv("TERVANE_COM1", m_com1->path().toLocal8Bit());
    playSteps(form, nullptr, QStringList { u"connect"_s });
    // The report of the loss stays first in the list, and Connect may add only what the row
    // expects, which is the request for a port when None is selected.
    QCOMPARE(watcher.texts(), QStringList { gone } + noticesAfterConnect);
    QCOMPARE(form.Statelbl->Caption(), statusAfterConnect);
    QCOMPARE(form.Statelbl->FontColor(), colorAfterConnect);
    // Com1 has its new board and Com2 was never touched, so Connect has to succeed for either;
    // only None leaves the port closed.
    QCOMPARE(form.MSComm1->PortOpen(), selected != 0);
    QCOMPARE(form.ComSetRadio->ItemIndex(), selected);
}

int main(int argc, char **argv)
{
    // The application object has to exist before a test makes a window, and it outlives the test
    // object, which is declared after it.
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tst_Connection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_connection.moc"
