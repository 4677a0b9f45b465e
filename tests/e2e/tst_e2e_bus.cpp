/*
 * Runs the panel as a separate process and checks that its D-Bus methods, properties and change
 * signals agree with real clicks and with the bytes that reach a simulated board. Before each
 * test, init sets up an X session, a board and a bus connection, and subscribes the recorder to
 * PropertiesChanged; the test launches the panel afterwards, so its first signals are caught too.
 * Calls go out over the bus, and their effects come back as bytes at the board, as property values
 * or as recorded signals. A failed check inside startPanel or connectToBoard leaves just that
 * helper, so callers look at currentTestFailed() before they go on.
 */
#include "panelbus.h"
#include "panelcontrols.h"
#include "panelprocess.h"
#include "ptyboard.h"
#include "waitfor.h"
#include "xsession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Clicks and screenshots find the panel's main window by this title.
const QString title = u"Tervane Control"_s;
// Three kinds of refusal: a notice comes with a fixed text, a failure with a text that holds the
// device's path, and bad arguments are told by the error's name alone.
const QString noticeError = u"org.tervane.Panel1.Error.Notice"_s;
const QString failedError = u"org.tervane.Panel1.Error.Failed"_s;
const QString invalidArgsError = u"org.freedesktop.DBus.Error.InvalidArgs"_s;

constexpr int waitMs = 10000;
constexpr int pollMs = 20;

using Bools = QList<bool>;

// One entry for each character, true for '1' and false for anything else: "0100" gives false,
// true, false, false, which is the Relays value with relay 2 on.
Bools bools(const char *pattern)
{
    Bools states;
    for (const char *c = pattern; *c; ++c)
        states.append(*c == '1');
    return states;
}

// The panel's resident memory in KiB, from /proc.
qint64 residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    // A process that has gone gives -1, which lies below any real size, so a maximum taken over
    // several readings is not disturbed by it.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From a line such as "VmRSS:   51200 kB", mid(6) drops the label, trimmed() the padding,
        // and the first word left is 51200.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// Keeps every PropertiesChanged signal of the panel's interface, its
// changed properties as plain values.
class ChangeRecorder : public QObject {
    Q_OBJECT

public:
    // In order of arrival and not emptied during a test, so a lookup also finds signals that came
    // before it was made.
    QList<QVariantMap> changes;

    // The last value a signal gave the property, or an invalid one.
    QVariant last(const QString &property) const
    {
        // Newest first. A signal that carried other properties is passed over, so the properties
        // may change in one signal or in several.
        for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
            if (change->contains(property))
                return change->value(property);
        }
        return QVariant();
    }

public Q_SLOTS:
    // The parameter types must stay as the SLOT() string in init spells them, or the connection
    // fails at run time. The unnamed list holds properties that were invalidated without a value;
    // they are not recorded.
    void propertiesChanged(
        const QString &changedInterface, const QVariantMap &changed, const QStringList &)
    {
        // The subscription filters by object path and by the D-Bus properties interface, so
        // changes of another interface on the same object arrive here as well.
        if (changedInterface != PanelBus::interface)
            return;
        // An array inside the map can arrive as a QDBusArgument, which would not compare equal to
        // a QList<bool>, so each value is converted before it is kept.
        QVariantMap values;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            values.insert(it.key(), plainBusValue(it.value()));
        // Stored before the signal goes out, so that whoever it wakes finds the new entry.
        changes.append(values);
        Q_EMIT recorded();
    }

Q_SIGNALS:
    void recorded();
};

// One object serves all the tests, so the state of a test lives in pointers that init fills and
// cleanup empties.
class tst_E2eBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void switchRelaySendsWhatItsButtonSends_data();
    void switchRelaySendsWhatItsButtonSends();
    void selectConnectAndDisconnectChangeThePropertiesAsClicksDo();
    void reportsShowInTheProperties();
    void unplugShowsInTheProperties();
    void refusalsAreTheCallsErrorsAndShowNoBox_data();
    void refusalsAreTheCallsErrorsAndShowNoBox();
    void secondPanelTakesANameWithItsProcessId();
    void withoutASessionBusThePanelRunsAsBefore_data();
    void withoutASessionBusThePanelRunsAsBefore();
    void burstOfCallsIsAnsweredInOrderWithinBoundedMemory();

private:
    void startPanel();
    // A refusal is not a failure here: it comes back as a message of type ErrorMessage, so the
    // caller has to look at the reply's type.
    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const
    {
        return m_bus->call(method, arguments);
    }
    QVariant property(const QString &name) const { return m_bus->property(name); }
    bool waitForChange(const QString &property, const QVariant &value) const;
    void connectToBoard();
    void verifyNoBoxOpened() const;

    // The bus connection and the panel are built from the session, so it is created before them
    // and released after them.
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
    std::unique_ptr<PanelBus> m_bus;
    std::unique_ptr<ChangeRecorder> m_recorder;
    std::unique_ptr<QSignalSpy> m_changeSpy;
    // A path inside m_dir at which no file is created. Opening it has to fail, and the error text
    // is searched for it.
    QString m_missingDevice;
    QTemporaryDir m_dir;
};

// The order matters: the bus connection needs the session's bus, and the recorder must be
// listening before a test launches the panel.
void tst_E2eBus::init()
{
    QVERIFY(m_dir.isValid());
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb or the session bus did not start");
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
    m_missingDevice = m_dir.filePath(u"absent-adapter"_s);

    // QtDBus keeps connections by name, so the name is made from the test function's.
    m_bus = std::make_unique<PanelBus>(
        *m_session, u"test-%1"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY2(m_bus->isConnected(), qPrintable(m_bus->errorMessage()));
    m_recorder = std::make_unique<ChangeRecorder>();
    m_changeSpy = std::make_unique<QSignalSpy>(m_recorder.get(), &ChangeRecorder::recorded);
    QVERIFY(m_changeSpy->isValid());
    // The empty service name accepts any sender, since no panel owns the name yet. It also lets in
    // the signals of a second panel, so a test with two panels should read properties instead of
    // the recorder.
    QVERIFY(m_bus->connection().connect(QString(), PanelBus::objectPath,
        PanelBus::propertiesInterface, u"PropertiesChanged"_s, m_recorder.get(),
        SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
}

// Runs after a failed init or test too, hence the check for a panel that was never made. The panel
// goes first, while its board, bus and display still exist; the session that holds them up goes
// last.
void tst_E2eBus::cleanup()
{
    if (m_panel)
        m_panel->end();
    m_panel.reset();
    m_changeSpy.reset();
    m_recorder.reset();
    m_bus.reset();
    m_board.reset();
    m_session.reset();
}

// The panel with Com1 on the board and Com2 on a device that is not there,
// its window shown and its name on the bus.
void tst_E2eBus::startPanel()
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    environment.insert(u"TERVANE_COM2"_s, m_missingDevice);
    QVERIFY(m_panel->launch(environment));
    QVERIFY2(m_panel->waitForWindow(), "the panel's window did not appear");
    QVERIFY2(m_bus->waitForPanel(), "the panel did not take its name on the bus");
    // A name on the bus does not tell who owns it; the process id shows that it is the panel
    // launched here.
    QCOMPARE(m_bus->connection().interface()->servicePid(PanelBus::service).value(),
        uint(m_panel->processId()));
}

// Waits for a PropertiesChanged signal that gives the property this value.
bool tst_E2eBus::waitForChange(const QString &name, const QVariant &value) const
{
    // Looks at the newest recorded value, so it succeeds at once if the signal is already in, and
    // misses a value that a later signal has replaced. With Port going 1 then 0, a wait for 1 that
    // starts after both fails.
    return waitFor([&] { return m_recorder->last(name) == value; }, waitMs, pollMs);
}

// Needs startPanel first, which puts Com1 on the board. The port is selected before Connect
// because Connect with port 0 is refused with a notice.
void tst_E2eBus::connectToBoard()
{
    QCOMPARE(call(u"SelectPort"_s, { 1u }).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage reply = call(u"Connect"_s);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QCOMPARE(property(u"Connected"_s), QVariant(true));
}

// Once a round trip has shown that the panel has handled what came before,
// a box it queued would be up: the panel shows only its main window.
void tst_E2eBus::verifyNoBoxOpened() const
{
    // Reading a property is the round trip: its answer shows that the panel has got past the calls
    // made before it.
    QVERIFY(property(u"Status"_s).isValid());
    const qint64 pid = m_panel->processId();
    // That nothing appears can be shown only by waiting, so this takes the full half second
    // whenever it passes.
    QVERIFY2(!waitFor([&] { return m_session->visibleWindowsOf(pid).size() > 1; }, 500, pollMs),
        "a box opened");
    // Exactly one, so a main window that has gone fails as well.
    QCOMPARE(m_session->visibleWindowsOf(pid).size(), 1);
}

void tst_E2eBus::switchRelaySendsWhatItsButtonSends_data()
{
    // Unsigned, as it goes into the call's arguments unchanged and its C++ type decides the D-Bus
    // type that is sent.
    QTest::addColumn<uint>("relay");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("sent");
    // What the relay buttons send: '1' to '4' switch relays 1 to 4 on, '5'
    // to '8' switch them off.
    QTest::newRow("relay 1 on") << 1u << true << QByteArray("1");
    QTest::newRow("relay 1 off") << 1u << false << QByteArray("5");
    QTest::newRow("relay 2 on") << 2u << true << QByteArray("2");
    QTest::newRow("relay 2 off") << 2u << false << QByteArray("6");
    QTest::newRow("relay 3 on") << 3u << true << QByteArray("3");
    QTest::newRow("relay 3 off") << 3u << false << QByteArray("7");
    QTest::newRow("relay 4 on") << 4u << true << QByteArray("4");
    QTest::newRow("relay 4 off") << 4u << false << QByteArray("8");
}

// Sends the same command twice, by a call and then by a click, and compares the bytes at the
// board.
void tst_E2eBus::switchRelaySendsWhatItsButtonSends()
{
    QFETCH(uint, relay);
    QFETCH(bool, on);
    QFETCH(QByteArray, sent);
    startPanel();
    if (QTest::currentTestFailed())
        return;
    connectToBoard();
    if (QTest::currentTestFailed())
        return;

    const QDBusMessage reply = call(u"SwitchRelay"_s, { relay, on });
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_board->received(sent.size(), waitMs), sent);
    // One byte, and nothing after it.
    QCOMPARE(m_board->received(1, 200), QByteArray());

    // The button itself sends the same.
    const QPoint button = on ? relayOnButton(int(relay)) : relayOffButton(int(relay));
    // The byte of the call has been taken from the board by now, so what arrives next comes from
    // the click.
    m_session->clickAt(m_panel->processId(), title, button);
    QCOMPARE(m_board->received(sent.size(), waitMs), sent);
    // The relay changes only when the board reports it.
    QCOMPARE(property(u"Relays"_s), QVariant::fromValue(bools("0000")));
}

// Takes one step at a time and checks each twice: by the signal that announces the change and by
// reading the property back.
void tst_E2eBus::selectConnectAndDisconnectChangeThePropertiesAsClicksDo()
{
    startPanel();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(property(u"Port"_s), QVariant(0u));
    QCOMPARE(property(u"Connected"_s), QVariant(false));
    QCOMPARE(property(u"Status"_s), QVariant(u"Disconnected"_s));

    QCOMPARE(call(u"SelectPort"_s, { 1u }).type(), QDBusMessage::ReplyMessage);
    QVERIFY2(waitForChange(u"Port"_s, 1u), "no PropertiesChanged for Port 1");
    QCOMPARE(property(u"Port"_s), QVariant(1u));
    // Selecting a port does not open it.
    QCOMPARE(property(u"Connected"_s), QVariant(false));

    QCOMPARE(call(u"Connect"_s).type(), QDBusMessage::ReplyMessage);
    QVERIFY2(waitForChange(u"Connected"_s, true), "no PropertiesChanged for Connected");
    QVERIFY2(waitForChange(u"Status"_s, u"Connected: Com1"_s), "no PropertiesChanged for Status");
    QCOMPARE(property(u"Status"_s), QVariant(u"Connected: Com1"_s));
    // Opening the port puts no byte on the line by itself.
    QCOMPARE(m_board->received(0, 100), QByteArray());

    QCOMPARE(call(u"Disconnect"_s).type(), QDBusMessage::ReplyMessage);
    QVERIFY2(waitForChange(u"Connected"_s, false), "no PropertiesChanged for Connected false");
    QVERIFY2(waitForChange(u"Status"_s, u"Disconnected"_s), "no PropertiesChanged for Status");
    // Disconnect selects None, as its button does.
    QVERIFY2(waitForChange(u"Port"_s, 0u), "no PropertiesChanged for Port 0");
    QCOMPARE(property(u"Port"_s), QVariant(0u));
    QCOMPARE(property(u"Connected"_s), QVariant(false));
    verifyNoBoxOpened();
}

void tst_E2eBus::reportsShowInTheProperties()
{
    startPanel();
    if (QTest::currentTestFailed())
        return;
    // -1 is the temperature before the board has reported one.
    QCOMPARE(property(u"Temperature"_s), QVariant(-1));
    QCOMPARE(property(u"Relays"_s), QVariant::fromValue(bools("0000")));
    QCOMPARE(property(u"Inputs"_s), QVariant::fromValue(bools("0000")));
    connectToBoard();
    if (QTest::currentTestFailed())
        return;

    // Reports, one at a time: relay 2 on, input 3 on, a temperature of 23,
    // relay 2 off, input 3 off.
    m_board->send("2");
    // Each report is waited for before the next is sent, so that two changes cannot merge into one
    // signal and hide the state between them.
    QVERIFY2(waitForChange(u"Relays"_s, QVariant::fromValue(bools("0100"))), "relay 2 on");
    // Inputs are reported by letters as relays are by digits: 'C', the third letter, is input 3
    // on, and 'G', four further, is input 3 off.
    m_board->send("C");
    QVERIFY2(waitForChange(u"Inputs"_s, QVariant::fromValue(bools("0010"))), "input 3 on");
    // The temperature is the raw byte after '+', not digits: 0x17 is 23.
    m_board->send(QByteArray("+\x17", 2));
    QVERIFY2(waitForChange(u"Temperature"_s, 23), "temperature 23");
    // Read again after the temperature, to show that each report changed its own property and left
    // the others alone.
    QCOMPARE(property(u"Relays"_s), QVariant::fromValue(bools("0100")));
    QCOMPARE(property(u"Inputs"_s), QVariant::fromValue(bools("0010")));
    QCOMPARE(property(u"Temperature"_s), QVariant(23));
    m_board->send("6");
    // The newest recorded Relays value is still 0100, so an earlier 0000 cannot satisfy this wait.
    QVERIFY2(waitForChange(u"Relays"_s, QVariant::fromValue(bools("0000"))), "relay 2 off");
    m_board->send("G");
    QVERIFY2(waitForChange(u"Inputs"_s, QVariant::fromValue(bools("0000"))), "input 3 off");
    QCOMPARE(property(u"Relays"_s), QVariant::fromValue(bools("0000")));
    QCOMPARE(property(u"Inputs"_s), QVariant::fromValue(bools("0000")));
}

void tst_E2eBus::unplugShowsInTheProperties()
{
    startPanel();
    if (QTest::currentTestFailed())
        return;
    connectToBoard();
    if (QTest::currentTestFailed())
        return;
    m_board->send("A");
    QVERIFY2(waitForChange(u"Inputs"_s, QVariant::fromValue(bools("1000"))), "input 1 on");
    // Connected true must be on record before the board goes; otherwise an older false could pass
    // for the unplug.
    QVERIFY(waitForChange(u"Connected"_s, true));

    m_board->vanish();
    QVERIFY2(waitForChange(u"Connected"_s, false), "no PropertiesChanged for the unplug");
    QCOMPARE(property(u"Connected"_s), QVariant(false));
    QCOMPARE(property(u"Status"_s), QVariant(u"Disconnected"_s));
    // The selection and what the board last reported stay on the window.
    QCOMPARE(property(u"Port"_s), QVariant(1u));
    QCOMPARE(property(u"Inputs"_s), QVariant::fromValue(bools("1000")));
}

// Each row gives the port to select, whether to connect first, the call, and the error it must
// bring. An empty text means that the message is not compared. Rows that connect first keep port
// 1, so selecting the port again names the one already open.
void tst_E2eBus::refusalsAreTheCallsErrorsAndShowNoBox_data()
{
    QTest::addColumn<uint>("port");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("Connect with no port selected") << 0u << false << u"Connect"_s << QVariantList()
                                                   << noticeError << u"Please Select Com Port"_s;
    QTest::newRow("Connect while the port is open")
        << 1u << true << u"Connect"_s << QVariantList() << noticeError << u"Port Already Open"_s;
    // The text is the error report's; the device's path is in it.
    QTest::newRow("Connect to a device that is not there")
        << 2u << false << u"Connect"_s << QVariantList() << failedError << QString();
    // Ports run from 0, none, to 4, so 5 is the first value out of range. For relays, which run
    // from 1, the rows below try both sides, 0 and 5.
    QTest::newRow("SelectPort past Com4")
        << 1u << false << u"SelectPort"_s << QVariantList { 5u } << invalidArgsError << QString();
    QTest::newRow("SwitchRelay 0") << 1u << true << u"SwitchRelay"_s << QVariantList { 0u, true }
                                   << invalidArgsError << QString();
    QTest::newRow("SwitchRelay 5") << 1u << true << u"SwitchRelay"_s << QVariantList { 5u, false }
                                   << invalidArgsError << QString();
}

void tst_E2eBus::refusalsAreTheCallsErrorsAndShowNoBox()
{
    QFETCH(uint, port);
    QFETCH(bool, connectFirst);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, text);
    startPanel();
    if (QTest::currentTestFailed())
        return;
    if (connectFirst) {
        connectToBoard();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(call(u"SelectPort"_s, { port }).type(), QDBusMessage::ReplyMessage);
    // Taken after the selection, so a difference at the end can come only from the refused call or
    // what followed it.
    const QVariant connectedBefore = property(u"Connected"_s);
    const QVariant statusBefore = property(u"Status"_s);

    const QDBusMessage reply = call(method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), error);
    if (!text.isEmpty())
        QCOMPARE(reply.errorMessage(), text);
    // The wording of this message is left open, but it must tell the operator which device failed.
    if (error == failedError)
        QVERIFY2(reply.errorMessage().contains(m_missingDevice), qPrintable(reply.errorMessage()));
    verifyNoBoxOpened();
    // Nothing was sent, and nothing changed.
    QCOMPARE(m_board->received(1, 200), QByteArray());
    // For SelectPort with 5 this shows that the refused call left port 1 selected.
    QCOMPARE(property(u"Port"_s), QVariant(port));
    QCOMPARE(property(u"Connected"_s), connectedBefore);
    QCOMPARE(property(u"Status"_s), statusBefore);
    // The panel still answers, and the window's own notice is still there
    // for a click.
    QCOMPARE(m_panel->state(), QProcess::Running);
}

// The first panel holds the well-known name, so a second one in the same session must be reachable
// under a name of its own.
void tst_E2eBus::secondPanelTakesANameWithItsProcessId()
{
    startPanel();
    if (QTest::currentTestFailed())
        return;
    PanelProcess second(*m_session);
    QProcessEnvironment environment = m_session->panelEnvironment();
    // Keeps the second panel off the board that the first one is set up for.
    environment.insert(u"TERVANE_COM1"_s, m_missingDevice);
    QVERIFY(second.launch(environment));
    QVERIFY2(second.waitForWindow(), "the second panel's window did not appear");
    const QString secondName = u"org.tervane.Panel-%1"_s.arg(second.processId());
    QDBusConnectionInterface *names = m_bus->connection().interface();
    // The window may be up before the name is taken, so the bus is asked repeatedly.
    QVERIFY2(
        waitFor([&] { return names->isServiceRegistered(secondName).value(); }, waitMs, pollMs),
        qPrintable(secondName + u" is not on the bus"_s));
    QCOMPARE(names->servicePid(secondName).value(), uint(second.processId()));
    QCOMPARE(names->servicePid(PanelBus::service).value(), uint(m_panel->processId()));

    // Each answers for its own window.
    QDBusMessage select = QDBusMessage::createMethodCall(
        secondName, PanelBus::objectPath, PanelBus::interface, u"SelectPort"_s);
    select.setArguments({ 3u });
    QCOMPARE(
        m_bus->connection().call(select, QDBus::Block, waitMs).type(), QDBusMessage::ReplyMessage);
    // Port 3 went to the second panel; the first, which property() asks, still has none selected.
    QCOMPARE(property(u"Port"_s), QVariant(0u));
    QVERIFY(second.closeAndWait());
    // The name must go with its process, or callers would find a panel that has ended.
    QVERIFY(
        waitFor([&] { return !names->isServiceRegistered(secondName).value(); }, waitMs, pollMs));
}

void tst_E2eBus::withoutASessionBusThePanelRunsAsBefore_data()
{
    QTest::addColumn<bool>("overTcp");
    QTest::newRow("no session bus") << false;
    // Only a local socket is the user's own bus.
    QTest::newRow("a session bus over TCP") << true;
}

// Launches the panel itself instead of through startPanel, which insists on a name on the bus. The
// test's own session bus keeps running, and serves here to show that the panel did not find its
// way to it.
void tst_E2eBus::withoutASessionBusThePanelRunsAsBefore()
{
    QFETCH(bool, overTcp);
    // A bus on the loopback, open to anyone who connects: the one the
    // panel must not use.
    QProcess tcpBus;
    // Stays empty when there is no TCP bus; the panel then gets no bus address at all.
    QString address;
    QString tcpBusName = m_bus->connection().name() + u"-tcp"_s;
    if (overTcp) {
        QFile config(m_dir.filePath(u"tcp-bus.conf"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The session bus's own rules, reached over TCP by anyone.
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                     "busconfig.dtd\">\n<busconfig>"
                     "<include>/usr/share/dbus-1/session.conf</include>"
                     "<auth>ANONYMOUS</auth><allow_anonymous/></busconfig>\n");
        config.close();
        tcpBus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system pick a free port, and the address with the real one is printed on
        // stdout. With --nofork the daemon remains this QProcess's child, so terminate() reaches
        // it.
        tcpBus.start(u"dbus-daemon"_s,
            { u"--config-file="_s + config.fileName(),
                u"--address=tcp:host=127.0.0.1,bind=127.0.0.1,port=0"_s, u"--nofork"_s,
                u"--nopidfile"_s, u"--print-address=1"_s });
        QVERIFY(tcpBus.waitForStarted());
        // Waits for a whole line, as readLine() could otherwise return part of the address.
        QVERIFY(waitFor([&] { return tcpBus.canReadLine(); }, waitMs, pollMs));
        address = QString::fromLatin1(tcpBus.readLine()).trimmed();
        QVERIFY2(address.startsWith(u"tcp:"), qPrintable(address));
        // The test connects first: that the panel is absent from this bus means something only if
        // the bus can be reached.
        QVERIFY(QDBusConnection::connectToBus(address, tcpBusName).isConnected());
    }
    // A failed QVERIFY returns from the function, so the guard ends the connection and then the
    // daemon whichever check below stops the test.
    const auto leaveTcpBus = qScopeGuard([&] {
        if (!overTcp)
            return;
        QDBusConnection::disconnectFromBus(tcpBusName);
        tcpBus.terminate();
        tcpBus.waitForFinished();
    });
    const auto onTcpBus = [&] {
        if (!overTcp)
            return false;
        QDBusConnectionInterface *tcpNames = QDBusConnection(tcpBusName).interface();
        return tcpNames->isServiceRegistered(PanelBus::service).value();
    };
    // Without an address, libdbus also looks for a socket named bus in the runtime directory. A
    // fresh, empty one keeps it from finding the user's real bus.
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    QVERIFY(QFile::setPermissions(
        runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_panel = std::make_unique<PanelProcess>(*m_session);
    // Keeps stderr apart and unforwarded, so that it can be read and its lines counted at the end.
    m_panel->setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    if (!address.isEmpty())
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir.path());
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment));
    QVERIFY2(m_panel->waitForWindow(), "the panel's window did not appear");
    // No bus was started for it (libdbus's autolaunch), and it is on none.
    QVERIFY(!QFile::exists(runtimeDir.filePath(u"bus"_s)));
    QDBusConnectionInterface *names = m_bus->connection().interface();
    // Watches both buses for a full second, since a name might be taken some time after the window
    // appears.
    QVERIFY(!waitFor(
        [&] { return names->isServiceRegistered(PanelBus::service).value() || onTcpBus(); }, 1000,
        pollMs));
    QCOMPARE(m_session->visibleWindowsOf(m_panel->processId()).size(), 1);
    QVERIFY(m_panel->closeAndWait());
    QCOMPARE(m_panel->exitCode(), 0);
    // At most one line on stderr, no box.
    const QByteArray errors = m_panel->readAllStandardError();
    QVERIFY2(errors.count('\n') <= 1, errors.constData());
}

// Sends calls far faster than they can be answered, with a report arriving in their midst, then
// checks the byte order, each reply, the memory and that the window still works.
void tst_E2eBus::burstOfCallsIsAnsweredInOrderWithinBoundedMemory()
{
    constexpr int calls = 10000;
    startPanel();
    if (QTest::currentTestFailed())
        return;
    connectToBoard();
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = m_panel->processId();
    const qint64 residentBefore = residentKiB(pid);
    // Without a real first reading the bound at the end would mean nothing.
    QVERIFY(residentBefore > 0);

    // Relays 1 to 4 on, then off, over and over: '1' '2' '3' '4' '5' ...
    QByteArray expected;
    QList<QDBusPendingCall> pending;
    pending.reserve(calls);
    QDBusConnection bus = m_bus->connection();
    for (int i = 0; i < calls; ++i) {
        // The pattern repeats every eight calls. For i = 5 the relay is 5 % 4 + 1 = 2, and 5 / 4 =
        // 1 is odd, so it is switched off: '5' + 2 - 1 is '6'.
        const uint relay = uint(i % 4) + 1;
        const bool on = (i / 4) % 2 == 0;
        expected.append(char((on ? '1' : '5') + relay - 1));
        QDBusMessage message = QDBusMessage::createMethodCall(
            PanelBus::service, PanelBus::objectPath, PanelBus::interface, u"SwitchRelay"_s);
        message.setArguments({ relay, on });
        // Does not wait for the answer, so the calls pile up. The long timeout is for the last
        // ones, which wait behind thousands of others.
        pending.append(bus.asyncCall(message, 60000));
        // The board reports a temperature while the calls come in; the
        // window must read it and show it.
        if (i == calls / 2)
            m_board->send(QByteArray("+\x2a", 2));
    }
    QByteArray received;
    qint64 residentMost = residentBefore;
    // Takes the bytes out while it waits, so the line does not fill up and stall the panel, and
    // samples the memory on each round to catch its peak.
    QVERIFY(waitFor(
        [&] {
            received += m_board->received();
            residentMost = qMax(residentMost, residentKiB(pid));
            return received.size() >= expected.size();
        },
        60000, pollMs));
    // The lengths come first: a lost or doubled byte then shows as a number, not as two strings of
    // 10000 characters.
    QCOMPARE(received.size(), expected.size());
    QCOMPARE(received, expected);
    // The bytes prove that the calls were carried out; this proves that each was also answered,
    // and without an error.
    for (QDBusPendingCall &call : pending) {
        call.waitForFinished();
        QVERIFY2(!call.isError(), qPrintable(call.error().message()));
    }
    // 0x2a, sent halfway through the burst, is 42.
    QVERIFY2(waitForChange(u"Temperature"_s, 42), "the report in the burst did not show");
    // The window still paints what it reads, and the poll still ticks: the
    // lamp of input 1 (its centre at 127,207) lights up.
    const auto lampOfInput1 = [&] {
        const QImage shot = m_session->clientAreaShot(pid, title);
        return shot.isNull() ? QRgb(0) : shot.pixel(127, 207);
    };
    // Taken before the report, as the colour to compare with. 0 stands for a failed screenshot,
    // and an opaque pixel cannot have that value.
    const QRgb unlit = lampOfInput1();
    QVERIFY(unlit != 0);
    m_board->send("A");
    QVERIFY2(waitForChange(u"Inputs"_s, QVariant::fromValue(bools("1000"))),
        "a report after the burst did not show");
    QVERIFY2(waitFor([&] { return lampOfInput1() != unlit; }, waitMs, pollMs),
        "the window did not paint the lit lamp");
    // Generous: the calls and their answers pass through; none is kept.
    qInfo("resident memory: %lld KiB before, %lld KiB at most during the burst", residentBefore,
        residentMost);
    // Both readings are in KiB, so 64 * 1024 allows a growth of 64 MiB.
    QVERIFY2(residentMost < residentBefore + 64 * 1024, "memory grew without bound");
    QCOMPARE(m_board->received(1, 200), QByteArray());
}

QTEST_MAIN(tst_E2eBus)
#include "tst_e2e_bus.moc"
