/*
 * Clicks the port buttons of a real window and checks which device a Com number leads to, what the
 * error box says and what ports.conf holds afterwards. plugIn links a name in a temporary folder
 * to a pseudo-terminal and adds it to m_present; the device source given to the window reads that
 * list at each call, so a board can come or go while the window lives. Before each test or data
 * row init makes a new folder, empties the list and points XDG_CONFIG_HOME into the folder, so no
 * row sees the file of another. A window gets its device source before its first Connect, or the
 * machine's own devices would count.
 */
#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "app/serial/serialdevices.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing ports.conf shows up as a failed
// comparison with the expected text, not as an error of its own.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent folders are made first, because ports.conf lies two folders below the test's own. An
// existing file is overwritten. The QFile closes on return, which flushes it, so the window can
// read the text right after the call.
bool write(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The number is also the index of the radio button, so 1 selects Com1. The selection has to come
// before Connect, which acts on it. With a port still open Connect only shows a notice, so a test
// that changes port calls disconnectPort first.
void connectPort(TForm1 &form, int port)
{
    QTest::mouseClick(form.ComSetRadio->button(port), Qt::LeftButton);
    QTest::mouseClick(form.Connectbtn, Qt::LeftButton);
    // Error reports are shown from the event loop, after the handler.
    QTest::qWait(30);
}

void disconnectPort(TForm1 &form)
{
    QTest::mouseClick(form.DisConbtn, Qt::LeftButton);
    QTest::qWait(30);
}

} // namespace

// The window's Connect with no TERVANE_COMn set: the serial devices present
// are given as data (links named as udev names USB adapters, to boards on
// pseudo-terminals, which the system's own list never shows), ports.conf is
// a file in a folder of the test's own.
class tst_ComNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void connectThroughAnAutomaticNumberKeepsIt();
    void refusalSaysWhereComNCameFromAndWhichLine_data();
    void refusalSaysWhereComNCameFromAndWhichLine();
    void problemsOfTheFileAreSaidOnce();
    void aFolderThatCannotBeWrittenIsNoObstacle();
    void aDeviceTheFileNamesByALinkOfItsOwnGetsNoSecondNumber();
    void aConnectListsTheDevicesOnce_data();
    void aConnectListsTheDevicesOnce();
    void aReturnListsTheDevicesOnce_data();
    void aReturnListsTheDevicesOnce();

private:
    // A board behind a stable name in the test's by-id folder.
    SerialDevice plugIn(const QString &name, const PtyBoard &board);
    void giveDevices(TForm1 &form);

    // Owns the links and the settings folder; replacing or resetting it deletes them from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only the path: no file is there until a test writes one or a Connect keeps a number.
    QString m_config;
    // What the device source answers, in the order of plugging in. A link removed from disk stays
    // listed here, which is how a test gets a device that is known but leads nowhere.
    QList<SerialDevice> m_present;
};

void tst_ComNumbers::init()
{
    // Makes a test fail on a warning unless its text contains propagateSizeHints, which some
    // platform plugins print for reasons of their own. The setting lasts for one test function, so
    // it is made again here.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
    // A TERVANE_COMn variable comes before ports.conf, so one left in the shell would bypass the
    // numbers tested here.
    for (int port = 1; port <= 4; ++port)
        qunsetenv(("TERVANE_COM" + QByteArray::number(port)).constData());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(u"by-id"_s));
    // Has to be set before a window looks for its settings; it also keeps the user's own
    // ports.conf from being read or changed. The config folder itself is not made, so each test
    // starts without one.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
    m_config = m_dir->filePath(u"config/tervane/ports.conf"_s);
    m_present.clear();
}

// Runs after a failed test too. The windows are locals of the test functions, so they are gone
// before the folder is.
void tst_ComNumbers::cleanup()
{
    m_dir.reset();
}

SerialDevice tst_ComNumbers::plugIn(const QString &name, const PtyBoard &board)
{
    const QString link = m_dir->filePath(u"by-id/"_s + name);
    // Linking fails if the name is taken, so a test can use a name once. qFatal is used because
    // QVERIFY returns without a value and this function has to return a device.
    if (!QFile::link(board.path(), link))
        qFatal("the link could not be made");
    // The first member is the stable link, the last the pseudo-terminal behind it. The two texts
    // between them are what a report shows in brackets after the path.
    const SerialDevice device { link, u"Tervane board"_s, u"Tervane"_s, board.path() };
    m_present.append(device);
    return device;
}

void tst_ComNumbers::giveDevices(TForm1 &form)
{
    form.MSComm1->portFinder().setDeviceSource([this] { return m_present; });
}

// Names sort 0001 before 0002, so a number worked out afresh would move Com1 to the newcomer once
// it is plugged in. The kept line has to prevent that.
void tst_ComNumbers::connectThroughAnAutomaticNumberKeepsIt()
{
    PtyBoard first;
    PtyBoard second;
    QVERIFY(first.isValid() && second.isValid());
    const SerialDevice board = plugIn(u"usb-Tervane_Board_0002-if00"_s, first);
    MessageBoxWatcher watcher;
    TForm1 form;
    giveDevices(form);
    form.show();

    connectPort(form, 1);
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(form.MSComm1->devicePath(), board.path);
    QVERIFY(QFile::exists(first.lockFilePath()));
    // The kept line holds the stable link, not the pseudo-terminal's path, which can differ the
    // next time the adapter is plugged in.
    QCOMPARE(contentsOf(m_config), "[Ports]\nCom1=" + QFile::encodeName(board.path) + '\n');
    disconnectPort(form);

    // Another adapter, first in the order of stable names, is plugged in:
    // the board keeps Com1, and the newcomer is Com2, kept in its turn.
    const SerialDevice newcomer = plugIn(u"usb-Tervane_Board_0001-if00"_s, second);
    connectPort(form, 1);
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(form.MSComm1->devicePath(), board.path);
    QVERIFY(QFile::exists(first.lockFilePath()));
    disconnectPort(form);
    connectPort(form, 2);
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com2"_s);
    QCOMPARE(form.MSComm1->devicePath(), newcomer.path);
    // Keeping Com2 adds a line after the first one and leaves Com1's line as it was.
    QCOMPARE(contentsOf(m_config),
        "[Ports]\nCom1=" + QFile::encodeName(board.path)
            + "\nCom2=" + QFile::encodeName(newcomer.path) + '\n');
}

void tst_ComNumbers::refusalSaysWhereComNCameFromAndWhichLine_data()
{
    // In the texts <config> is ports.conf, <board> the device present,
    // <gone> a stable name that leads nowhere.
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("portsConf"); // empty: no file
    QTest::addColumn<QString>("report");

    QTest::newRow("a kept board that is unplugged: the line to change")
        << 2 << QByteArray("# the rack\n[Ports]\nCom2=<gone>\n")
        << u"Com2 (<gone>) does not exist: check that the board's cable or adapter is plugged "
           u"in.\nCom2 is set on line 3 of <config>.\nSerial device here: <board> (Tervane "
           u"board, Tervane). To make it Com2, change line 3 of <config> to Com2=<board>."_s;
    // Only <gone> is replaced, so the path really ends in %1. A report built by filling in one
    // argument after another would put a later argument in its place.
    QTest::newRow("a path with %1 in it is shown as it is")
        << 1 << QByteArray("[Ports]\nCom1=<gone>%1\n")
        << u"Com1 (<gone>%1) does not exist: check that the board's cable or adapter is plugged "
           u"in.\nCom1 is set on line 2 of <config>.\nSerial device here: <board> (Tervane "
           u"board, Tervane). To make it Com1, change line 2 of <config> to Com1=<board>."_s;
    // /dev/null exists and can be opened, but terminal calls on it fail with ENOTTY, whose system
    // text is the one in brackets.
    QTest::newRow("a line naming a device that is no serial port")
        << 1 << QByteArray("[Ports]\nCom1=/dev/null\n")
        << u"Com1 (/dev/null) is not a serial device (Inappropriate ioctl for device).\nCom1 is "
           u"set on line 2 of <config>.\nSerial device here: <board> (Tervane board, Tervane). "
           u"To make it Com1, change line 2 of <config> to Com1=<board>."_s;
    // <long> becomes 5000 letters, so the path has 5001 bytes and breaks both limits named in the
    // report. The report leaves out the path itself and the advice about devices.
    QTest::newRow("a path too long names its line")
        << 1 << QByteArray("[Ports]\nCom1=/<long>\n")
        << u"Com1: the device path in line 2 of <config> is too long (a path may have at most "
           u"4095 bytes, each name in it at most 255): give a shorter path to the device."_s;
}

void tst_ComNumbers::refusalSaysWhereComNCameFromAndWhichLine()
{
    QFETCH(int, port);
    QFETCH(QByteArray, portsConf);
    QFETCH(QString, report);
    PtyBoard pty;
    QVERIFY(pty.isValid());
    const SerialDevice board = plugIn(u"usb-Tervane_Board_0003-if00"_s, pty);
    const QString gone = m_dir->filePath(u"by-id/usb-Tervane_Board_0009-if00"_s);
    // The placeholders are filled in before writing, so portsConf is also the exact text the file
    // is compared with at the end. The paths are known only now, since init makes a new folder for
    // each row.
    portsConf.replace("<gone>", QFile::encodeName(gone));
    portsConf.replace("<long>", QByteArray(5000, 'x'));
    QVERIFY(write(m_config, portsConf));
    report.replace(u"<config>"_s, m_config).replace(u"<board>"_s, board.path);
    report.replace(u"<gone>"_s, gone);

    MessageBoxWatcher watcher;
    TForm1 form;
    giveDevices(form);
    form.show();
    connectPort(form, port);
    QCOMPARE(watcher.texts(), QStringList { report });
    QCOMPARE(form.Statelbl->Caption(), u"Disconnected"_s);
    // The report changed nothing in the file.
    QCOMPARE(contentsOf(m_config), portsConf);
}

void tst_ComNumbers::problemsOfTheFileAreSaidOnce()
{
    PtyBoard pty;
    QVERIFY(pty.isValid());
    const SerialDevice board = plugIn(u"usb-Tervane_Board_0004-if00"_s, pty);
    const QString gone = m_dir->filePath(u"by-id/usb-gone"_s);
    QVERIFY(write(m_config, "[Ports]\nCom2=" + QFile::encodeName(gone) + "\nCom9=/dev/ttyACM0\n"));
    const QString missing = u"Com2 ("_s + gone
        + u") does not exist: check that the board's cable or adapter is plugged in.\nCom2 is "_s
          u"set on line 2 of "_s
        + m_config + u".\nSerial device here: "_s + board.path
        + u" (Tervane board, Tervane). To make it Com2, change line 2 of "_s + m_config
        + u" to Com2="_s + board.path;
    const QString problem = m_config
        + u", line 3: \"Com9\" is not a key of [Ports] (the keys are Com1 to Com4); it is left "_s
          u"out"_s;

    MessageBoxWatcher watcher;
    TForm1 form;
    giveDevices(form);
    form.show();
    connectPort(form, 2);
    connectPort(form, 2);
    // Two attempts give two boxes: the first is the refusal, a line break and the remark, the
    // second the refusal alone. The full stops are added here because the first box has one in its
    // middle.
    QCOMPARE(watcher.texts(), QStringList({ missing + u".\n"_s + problem + u'.', missing + u'.' }));
    // A Connect that works says nothing new, and no box.
    connectPort(form, 1);
    // The file has no line for Com1, so it goes by automatic number to the one board present.
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(watcher.count(), 2);
}

void tst_ComNumbers::aFolderThatCannotBeWrittenIsNoObstacle()
{
    PtyBoard pty;
    QVERIFY(pty.isValid());
    const SerialDevice board = plugIn(u"usb-Tervane_Board_0005-if00"_s, pty);
    // A file where the folder of settings should be.
    QVERIFY(write(m_dir->filePath(u"config"_s), "not a folder\n"));
    MessageBoxWatcher watcher;
    TForm1 form;
    giveDevices(form);
    form.show();
    // The message is both allowed and required: without this line the warning would fail the test
    // through failOnWarning, and if it never came the test would fail as well. It has to be
    // announced before the Connect that causes it.
    QTest::ignoreMessage(QtWarningMsg,
        qPrintable(
            u"Com1 could not be kept in "_s + m_config + u": its folder could not be made"_s));
    connectPort(form, 1);
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(form.MSComm1->devicePath(), board.path);
}

// Com3 names the first board through tervane-bench, while the device list knows it as 0006. The
// two match only by the device they lead to. Compared as text, 0006 would look unnumbered and take
// Com1; instead Com1 has to be 0007.
void tst_ComNumbers::aDeviceTheFileNamesByALinkOfItsOwnGetsNoSecondNumber()
{
    PtyBoard first;
    PtyBoard second;
    QVERIFY(first.isValid() && second.isValid());
    plugIn(u"usb-Tervane_Board_0006-if00"_s, first);
    const SerialDevice other = plugIn(u"usb-Tervane_Board_0007-if00"_s, second);
    // The user's own link to the first board, as a udev rule of theirs makes.
    const QString own = m_dir->filePath(u"tervane-bench"_s);
    QVERIFY(QFile::link(first.path(), own));
    QVERIFY(write(m_config, "[Ports]\nCom3=" + QFile::encodeName(own) + '\n'));
    MessageBoxWatcher watcher;
    TForm1 form;
    giveDevices(form);
    form.show();
    connectPort(form, 1);
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(form.MSComm1->devicePath(), other.path);
    QVERIFY(QFile::exists(second.lockFilePath()));
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // Tests close their windows one after another; the application must not quit at the first, as
    // later tests still need its event loop.
    app.setQuitOnLastWindowClosed(false);
    tst_ComNumbers test;
    return QTest::qExec(&test, argc, argv);
}

void tst_ComNumbers::aConnectListsTheDevicesOnce_data()
{
    // Listing the serial devices asks every driver of the system; one
    // Connect, with its report, does it once at most.
    QTest::addColumn<QByteArray>("portsConf"); // empty: no file
    QTest::addColumn<bool>("boardGone"); // the stable name leads nowhere
    QTest::addColumn<int>("listings");
    // An automatic number can only be found from the list, so it costs one listing, and the advice
    // of a refusal has to reuse that one. A line in ports.conf gives the path directly, so a
    // listing is needed only when advice is.
    QTest::newRow("an automatic number that works") << QByteArray() << false << 1;
    QTest::newRow("an automatic number that leads nowhere, with its advice")
        << QByteArray() << true << 1;
    QTest::newRow("a line of ports.conf that works: no listing")
        << QByteArray("[Ports]\nCom1=<board>\n") << false << 0;
    QTest::newRow("a line of ports.conf that leads nowhere, with its advice")
        << QByteArray("[Ports]\nCom1=<board>\n") << true << 1;
}

void tst_ComNumbers::aConnectListsTheDevicesOnce()
{
    QFETCH(QByteArray, portsConf);
    QFETCH(bool, boardGone);
    QFETCH(int, listings);
    PtyBoard pty;
    QVERIFY(pty.isValid());
    const SerialDevice board = plugIn(u"usb-Tervane_Board_0008-if00"_s, pty);
    // Only the link goes; m_present still lists the device, so the automatic number leads to a
    // path that no longer exists.
    if (boardGone)
        QVERIFY(QFile::remove(board.path));
    if (!portsConf.isEmpty()) {
        portsConf.replace("<board>", QFile::encodeName(board.path));
        QVERIFY(write(m_config, portsConf));
    }
    MessageBoxWatcher watcher;
    TForm1 form;
    int listed = 0;
    // Stands in for giveDevices, with the same answer and a count of the calls.
    form.MSComm1->portFinder().setDeviceSource([this, &listed] {
        ++listed;
        return m_present;
    });
    form.show();
    connectPort(form, 1);
    QCOMPARE(form.Statelbl->Caption(), boardGone ? u"Disconnected"_s : u"Connected: Com1"_s);
    QCOMPARE(watcher.count(), boardGone ? 1 : 0);
    QCOMPARE(listed, listings);
}

void tst_ComNumbers::aReturnListsTheDevicesOnce_data()
{
    // A return attempt looks Com n up once: to see that it still names the
    // device that went, and to open it.
    QTest::addColumn<bool>("numberKept"); // ports.conf still holds Com1's line
    QTest::addColumn<int>("listings");
    QTest::newRow("an automatic number: one listing for the attempt that opens") << false << 1;
    QTest::newRow("the number kept in ports.conf: no listing") << true << 0;
}

// Connects, pulls the adapter, then brings it back under the same stable name, and counts the
// listings of the return alone.
void tst_ComNumbers::aReturnListsTheDevicesOnce()
{
    QFETCH(bool, numberKept);
    QFETCH(int, listings);
    // On the heap, because the board is replaced by a new one in the middle of the test.
    auto pty = std::make_unique<PtyBoard>();
    QVERIFY(pty->isValid());
    const SerialDevice board = plugIn(u"usb-Tervane_Board_0009-if00"_s, *pty);
    MessageBoxWatcher watcher;
    TForm1 form;
    int listed = 0;
    form.MSComm1->portFinder().setDeviceSource([this, &listed] {
        ++listed;
        return m_present;
    });
    form.show();
    connectPort(form, 1);
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com1"_s);

    // The adapter is pulled: its device goes, and its stable name with it.
    QVERIFY(QFile::remove(board.path));
    pty->vanish();
    // Waits until the loss has been reported and its box is closed again, so that the return
    // starts from a settled window.
    QTRY_VERIFY(watcher.count() == 1 && !watcher.isOpen());
    QCOMPARE(form.Statelbl->Caption(), u"Disconnected"_s);
    // The first Connect kept Com1 in ports.conf; without the file the number is automatic again.
    if (!numberKept)
        QVERIFY(QFile::remove(m_config));

    listed = 0;
    pty = std::make_unique<PtyBoard>();
    QVERIFY(pty->isValid());
    // The new pseudo-terminal may have another path, so the list is brought up to date before the
    // link appears and the device can be found again.
    m_present.first().location = pty->path();
    QVERIFY(QFile::link(pty->path(), board.path));
    // No button is pressed: the event loop runs until the window has opened the port by itself, or
    // the wait times out.
    QTRY_VERIFY(form.MSComm1->PortOpen());
    QCOMPARE(form.Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(listed, listings);
}

#include "tst_comnumbers.moc"
