/*
 * Checks the CSV record the panel writes, by driving a running panel process from outside and
 * reading the file back with a Python script. Reports go in through a pseudo-terminal board, state
 * comes back as properties on the session bus, and message boxes are told by counting the
 * process's windows. init() builds display, board and bus client before a test, startPanel() then
 * launches the panel, and connectToBoard() has to follow before reports can arrive. A failed check
 * inside these helpers leaves just the helper, so the tests ask currentTestFailed() before going
 * on.
 */
#include "panelbus.h"
#include "panelprocess.h"
#include "ptyboard.h"
#include "testlocation.h"
#include "waitfor.h"
#include "xsession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
const QString failedError = u"org.tervane.Panel1.Error.Failed"_s;
const QString invalidArgsError = u"org.freedesktop.DBus.Error.InvalidArgs"_s;
const QByteArray header = "time,port,event,number,value\r\n";

constexpr int waitMs = 10000;
constexpr int pollMs = 20;

// A report the board sends and the record's line for it, without the time,
// as "port|event|number|value".
struct Report {
    QByteArray bytes;
    QString row;
};

// The value travels as one raw byte after the plus sign, so 0 is a NUL byte and 255 is 0xFF.
// Appending a char keeps the NUL, which a C string would end at.
QByteArray temperatureReport(int value)
{
    return QByteArray("+") + char(value);
}

// What read-record.py, Python's csv module, found in a record.
struct ReadBack {
    // The defaults are what a failed reading leaves behind: false flags, no rows, and -1 headers,
    // a count no file can have. A test that checks them then fails instead of passing on nothing.
    bool firstIsHeader = false;
    int headers = -1;
    bool timesValid = false;
    bool increasing = false;
    bool wholeLines = false;
    QStringList rows;
};

ReadBack readBack(const QString &path)
{
    QProcess python;
    python.start(
        QString::fromLocal8Bit(TERVANE_PYTHON), { testLocation("TERVANE_READ_RECORD"), path });
    ReadBack back;
    // A script that cannot start, runs past 20 seconds or exits with an error gives a warning and
    // the failing defaults. The output is parsed after the exit, so the JSON is complete.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        qWarning("read-record.py failed: %s", python.readAllStandardError().constData());
        return back;
    }
    const QJsonObject found = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    back.firstIsHeader = found.value(u"first_is_header"_s).toBool();
    back.headers = found.value(u"headers"_s).toInt();
    back.timesValid = found.value(u"times_valid"_s).toBool();
    back.increasing = found.value(u"increasing"_s).toBool();
    back.wholeLines = found.value(u"whole_lines"_s).toBool();
    for (const QJsonValue &row : found.value(u"rows"_s).toArray())
        back.rows.append(row.toString());
    return back;
}

} // namespace

class tst_E2eRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void recordFromTheCommandLineIsAppendedTo();
    void recordFromTheBus();
    void busRefusalsAreTheCallsErrors_data();
    void busRefusalsAreTheCallsErrors();
    void fifoNobodyReadsHoldsNothingUp();
    void fullDiskStopsTheRecordWithOneBox();
    void folderWithNoRightIsOneBox();
    void unknownArgumentIsNamedOnStderr();

private:
    // A true withoutFileOverride is for tests that rely on a folder's mode to refuse the panel.
    void startPanel(const QStringList &arguments = {}, bool withoutFileOverride = false);
    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const
    {
        return m_bus->call(method, arguments);
    }
    QVariant property(const QString &name) const { return m_bus->property(name); }
    bool waitForProperty(const QString &name, const QVariant &value) const;
    void connectToBoard();
    // Sends each report once the one before shows on the bus.
    void sendPaced(const QList<Report> &reports);
    int windowCount() const;

    // The panel and the bus client are built from the session, so it is made first and let go
    // last.
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
    std::unique_ptr<PanelBus> m_bus;
    // One folder serves the whole run of the program, so files stay from one test to the next, and
    // a test that needs a fresh file needs a name of its own.
    QTemporaryDir m_dir;
    // The mount point cleanup() has to detach, empty when nothing is mounted.
    QString m_mounted;
};

void tst_E2eRecord::init()
{
    QVERIFY(m_dir.isValid());
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb or the session bus did not start");
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
    m_bus = std::make_unique<PanelBus>(
        *m_session, u"record-%1"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY2(m_bus->isConnected(), qPrintable(m_bus->errorMessage()));
    // The tests compare Relays with a QList<bool>, so that type is registered with Qt D-Bus.
    qDBusRegisterMetaType<QList<bool>>();
}

void tst_E2eRecord::cleanup()
{
    // The panel goes first, while its board, bus and display still exist, so that ending them is
    // not something it has to react to.
    m_panel.reset();
    m_bus.reset();
    m_board.reset();
    m_session.reset();
    // Qt Test runs this after a failed test too, so the mount does not outlive it. A lazy unmount
    // works even if something still holds the disk, and it must come before m_dir removes its
    // folder. Clearing the path keeps the next cleanup from unmounting again.
    if (!m_mounted.isEmpty()) {
        QProcess::execute(u"umount"_s, { u"-l"_s, m_mounted });
        m_mounted.clear();
    }
}

// The panel with Com1 on the board, its window shown and its name on the
// bus; with stderr kept for the test. Without the file override, it runs
// as root without the capabilities that let root write where the mode
// forbids it (setpriv, as the reconnect test runs it).
void tst_E2eRecord::startPanel(const QStringList &arguments, bool withoutFileOverride)
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    // The test reads what the panel writes on stderr.
    m_panel->setProcessChannelMode(QProcess::SeparateChannels);
    // The lone "--" ends setpriv's own options, so what follows it is taken as the command to run.
    if (withoutFileOverride) {
        m_panel->setWrapper(QString::fromLocal8Bit(TERVANE_SETPRIV_PATH),
            { u"--bounding-set=-dac_override,-dac_read_search"_s, u"--"_s });
    }
    // Com1 is pointed at the board through the environment, which has to be complete before the
    // launch.
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment, arguments));
    QVERIFY2(m_panel->waitForWindow(), "the panel's window did not appear");
    QVERIFY2(m_bus->waitForPanel(), "the panel did not take its name on the bus");
}

// Gives true as soon as the property equals the value, and false after 10 seconds without a match.
// The property is read anew at each poll.
bool tst_E2eRecord::waitForProperty(const QString &name, const QVariant &value) const
{
    return waitFor([&] { return property(name) == value; }, waitMs, pollMs);
}

void tst_E2eRecord::connectToBoard()
{
    // The port is passed as unsigned, since D-Bus tells signed and unsigned integers apart.
    QCOMPARE(call(u"SelectPort"_s, { 1u }).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage reply = call(u"Connect"_s);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // Read once with no waiting: Connected has to be true already when the reply to Connect
    // arrives.
    QCOMPARE(property(u"Connected"_s), QVariant(true));
}

void tst_E2eRecord::sendPaced(const QList<Report> &reports)
{
    // Each report changes what the bus shows, so its arrival can be told.
    for (const Report &report : reports) {
        // The three properties are compared as one list, so a change in one of them is enough. A
        // report that repeats the current state, such as a second "2" with relay 2 already on,
        // would wait out the 10 seconds and fail.
        const QVariantList before
            = { property(u"Relays"_s), property(u"Inputs"_s), property(u"Temperature"_s) };
        m_board->send(report.bytes);
        QVERIFY2(waitFor(
                     [&] {
                         return QVariantList { property(u"Relays"_s), property(u"Inputs"_s),
                             property(u"Temperature"_s) }
                         != before;
                     },
                     waitMs, pollMs),
            qPrintable(u"the panel did not show "_s + report.row));
    }
}

// The panel alone counts 1, and an open message box makes it 2.
int tst_E2eRecord::windowCount() const
{
    return int(m_session->visibleWindowsOf(m_panel->processId()).size());
}

// Reports of every kind, each changing what the panel shows.
QList<Report> mixedReports()
{
    // A digit up to 4 turns that relay on and the digit 4 higher turns it off, so "2" and "6" are
    // relay 2. Letters do the same for inputs: "C" is input 3 on, "G" input 3 off. The
    // temperatures include 0 and 255, the ends of a byte, and leave the number field empty.
    return { { "2", u"Com1|relay|2|1"_s }, { "C", u"Com1|input|3|1"_s },
        { temperatureReport(23), u"Com1|temperature||23"_s }, { "6", u"Com1|relay|2|0"_s },
        { "G", u"Com1|input|3|0"_s }, { temperatureReport(0), u"Com1|temperature||0"_s },
        { "4", u"Com1|relay|4|1"_s }, { "A", u"Com1|input|1|1"_s },
        { temperatureReport(255), u"Com1|temperature||255"_s } };
}

void tst_E2eRecord::recordFromTheCommandLineIsAppendedTo()
{
    const QString path = m_dir.filePath(u"overnight.csv"_s);
    {
        // The inner block closes the file, so its header and line are on disk before the panel
        // opens it.
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(header + "2026-12-17T22:00:00.000+01:00,Com1,temperature,,19\r\n");
    }
    startPanel({ u"--record"_s, path });
    if (QTest::currentTestFailed())
        return;
    // No waiting here: a record asked for on the command line is already open when the panel has
    // taken its bus name.
    QCOMPARE(property(u"Recording"_s), QVariant(path));
    connectToBoard();
    if (QTest::currentTestFailed())
        return;
    const QList<Report> reports = mixedReports();
    sendPaced(reports.mid(0, 5));
    // The record goes on across Disconnect and Connect.
    QCOMPARE(call(u"Disconnect"_s).type(), QDBusMessage::ReplyMessage);
    connectToBoard();
    sendPaced(reports.mid(5));
    // The device disappears without a Disconnect, which the record must tell apart as "gone"
    // rather than "disconnected".
    m_board->vanish();
    QVERIFY(waitForProperty(u"Connected"_s, false));
    QVERIFY(m_session->requestClose(m_panel->processId(), title));
    // The file is read after the panel has exited, when nothing more can be written to it.
    QVERIFY(m_panel->waitForFinished(waitMs));
    QCOMPARE(m_panel->exitCode(), 0);

    const ReadBack back = readBack(path);
    QVERIFY(back.firstIsHeader);
    QCOMPARE(back.headers, 1);
    QVERIFY(back.timesValid);
    QVERIFY(back.increasing);
    QVERIFY(back.wholeLines);
    // The line from before the start comes first. With connected, five reports, disconnected,
    // connected, four reports and gone, that makes 14 rows, compared in order.
    QStringList expected { u"Com1|temperature||19"_s, u"Com1|connected||"_s };
    for (const Report &report : reports.mid(0, 5))
        expected.append(report.row);
    expected << u"Com1|disconnected||"_s << u"Com1|connected||"_s;
    for (const Report &report : reports.mid(5))
        expected.append(report.row);
    expected << u"Com1|gone||"_s;
    QCOMPARE(back.rows, expected);
}

void tst_E2eRecord::recordFromTheBus()
{
    startPanel();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(property(u"Recording"_s), QVariant(QString()));
    // The board is connected before the recording starts, so no "connected" row is expected in
    // this file.
    connectToBoard();
    // Comma, spaces and quotes in the name have to come through the call and the Recording
    // property unchanged.
    const QString path = m_dir.filePath(u"from the bus, \"quoted\".csv"_s);
    const QDBusMessage started = call(u"StartRecording"_s, { path });
    QVERIFY2(started.type() == QDBusMessage::ReplyMessage, qPrintable(started.errorMessage()));
    QCOMPARE(property(u"Recording"_s), QVariant(path));
    const QList<Report> reports = mixedReports();
    sendPaced(reports);
    QCOMPARE(call(u"StopRecording"_s).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(property(u"Recording"_s), QVariant(QString()));
    // Nothing after the stop.
    sendPaced({ { "8", u"Com1|relay|4|0"_s } });
    QCOMPARE(windowCount(), 1);

    // The panel is still running, so the lines must be in the file by the time StopRecording has
    // replied.
    const ReadBack back = readBack(path);
    QVERIFY(back.firstIsHeader);
    QCOMPARE(back.headers, 1);
    QVERIFY(back.timesValid);
    QVERIFY(back.increasing);
    QVERIFY(back.wholeLines);
    QStringList expected;
    for (const Report &report : reports)
        expected.append(report.row);
    QCOMPARE(back.rows, expected);

    // A second record appends to the first, with no second header.
    QCOMPARE(call(u"StartRecording"_s, { path }).type(), QDBusMessage::ReplyMessage);
    // Relay 4 can come on again here because the unrecorded "8" turned it off. The file then holds
    // ten rows, the nine from before and this one.
    sendPaced({ { "4", u"Com1|relay|4|1"_s } });
    QCOMPARE(call(u"StopRecording"_s).type(), QDBusMessage::ReplyMessage);
    const ReadBack again = readBack(path);
    QCOMPARE(again.headers, 1);
    QCOMPARE(again.rows, expected << u"Com1|relay|4|1"_s);
}

// In the texts %1 stands for the path as sent. An empty name means the temporary folder itself.
void tst_E2eRecord::busRefusalsAreTheCallsErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("a missing folder") << u"missing/board.csv"_s << failedError
                                      << u"Cannot record to %1: No such file or directory."_s;
    QTest::newRow("a folder") << QString() << failedError
                              << u"Cannot record to %1: Is a directory."_s;
    QTest::newRow("a relative path") << u"relative.csv"_s << invalidArgsError
                                     << u"the path to record to must be absolute: \"%1\" is not"_s;
}

void tst_E2eRecord::busRefusalsAreTheCallsErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(QString, text);
    // The relative name is sent as it stands, since joining it to the folder would make it
    // absolute. "missing/board.csv" is joined, and its folder is never created.
    const QString path = error == invalidArgsError ? name
        : name.isEmpty()                           ? m_dir.path()
                                                   : m_dir.filePath(name);
    startPanel();
    if (QTest::currentTestFailed())
        return;
    const QDBusMessage reply = call(u"StartRecording"_s, { path });
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), error);
    QCOMPARE(reply.errorMessage(), text.arg(path));
    QCOMPARE(property(u"Recording"_s), QVariant(QString()));
    // A passing run spends the full half second here, since a box could open after the error has
    // come back.
    QVERIFY2(!waitFor([&] { return windowCount() > 1; }, 500, pollMs), "a box opened");
}

void tst_E2eRecord::fifoNobodyReadsHoldsNothingUp()
{
    const QString path = m_dir.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opened before the panel starts, so the pipe has a reading end when the panel opens it for
    // writing. O_NONBLOCK lets this open return without a writer, and later lets read() return on
    // an empty pipe.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The smallest pipe, a page: the panel's queue is what fills.
    QVERIFY(::fcntl(reader, F_SETPIPE_SZ, 4096) > 0);
    startPanel({ u"--record"_s, path });
    if (QTest::currentTestFailed())
        return;
    connectToBoard();
    // More temperatures than the queue and the pipe hold, back to back.
    constexpr int flood = 2400;
    QByteArray reports;
    for (int i = 0; i < flood; ++i)
        reports += temperatureReport(i % 200);
    m_board->send(reports);
    // The panel's reports keep showing while nobody reads. It takes one
    // report a tick, so each value shows for 10 ms only: the test looks for
    // a run of them. Past the 150th the pipe has long been full.
    const auto temperatureFrom = [this](int lowest) {
        return waitFor(
            [&] { return property(u"Temperature"_s).toInt() >= lowest; }, waitMs, pollMs);
    };
    // A lower bound is used because a poll every 20 ms can miss a value shown for 10 ms. From 150
    // to 199 there is about half a second to catch.
    QVERIFY(temperatureFrom(50));
    QVERIFY(temperatureFrom(150));
    // Reports are taken in order, so relay 1 coming on shows that the whole flood has been
    // handled. At 10 ms each, 2400 reports need about 24 seconds, hence the longer limit.
    m_board->send("1");
    QVERIFY2(waitFor(
                 [&] {
                     return property(u"Relays"_s)
                         == QVariant::fromValue(QList<bool> { true, false, false, false });
                 },
                 60000, pollMs),
        "the flood did not go through");

    QByteArray got;
    const auto readWaiting = [&got, reader] {
        char chunk[4096];
        ssize_t n = 0;
        bool any = false;
        // Reads until the pipe is empty, where read() gives -1, or has no writer, where it gives
        // 0. The result tells whether anything came, which is what restarts the quiet time.
        while ((n = ::read(reader, chunk, sizeof chunk)) > 0) {
            got.append(chunk, n);
            any = true;
        }
        return any;
    };
    // Somebody reads now: what the queue held comes out, until the writer
    // has caught up (nothing more for a second, ten times its gathering).
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(waitFor(
        [&] {
            if (readWaiting())
                quiet.restart();
            return quiet.elapsed() > 1000;
        },
        waitMs, pollMs));
    // The next line the queue takes comes after the count of the lines that
    // did not fit.
    m_board->send("5");
    // "5" turns relay 1 off. Matching up to the line end makes sure the line has arrived whole.
    QVERIFY(waitFor(
        [&] {
            readWaiting();
            return got.endsWith(",Com1,relay,1,0\r\n");
        },
        waitMs, pollMs));
    ::close(reader);
    QVERIFY(m_session->requestClose(m_panel->processId(), title));
    QVERIFY(m_panel->waitForFinished(waitMs));

    // The text ends in a newline, so the split leaves an empty last piece, and each line keeps its
    // carriage return. The first 29 characters of a line are its time.
    QList<QByteArray> lines = got.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeFirst(), QByteArray("time,port,event,number,value\r"));
    QCOMPARE(lines.takeFirst().sliced(29), QByteArray(",Com1,connected,,\r"));
    int reportLines = 0;
    quint64 dropped = 0;
    int droppedLines = 0;
    for (const QByteArray &line : lines) {
        if (line.contains(",,dropped,,")) {
            ++droppedLines;
            // Takes what follows the last comma, less the carriage return: ",,dropped,,1800\r"
            // gives 1800.
            dropped += line.sliced(line.lastIndexOf(',') + 1).chopped(1).toULongLong();
        } else {
            ++reportLines;
        }
    }
    QCOMPARE(droppedLines, 1);
    QVERIFY(dropped > 0);
    // Every report sent (the temperatures, relay 1 on and off) is a line or
    // counted as dropped.
    QCOMPARE(quint64(reportLines) + dropped, quint64(flood + 2));
    // The count stands just before the last line, relay 1 going off, so it marks the place where
    // the lines are missing.
    QVERIFY(lines.at(lines.size() - 2).contains(",,dropped,,"));
}

void tst_E2eRecord::fullDiskStopsTheRecordWithOneBox()
{
    const QString disk = m_dir.filePath(u"small-disk"_s);
    QVERIFY(QDir().mkpath(disk));
    // Mounting needs root. The path is remembered for cleanup() after the mount has succeeded, so
    // a failed one is not unmounted.
    QCOMPARE(QProcess::execute(u"mount"_s,
                 { u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=8k"_s, u"tervane-record-test"_s, disk }),
        0);
    m_mounted = disk;
    const QString path = disk + u"/board.csv"_s;
    startPanel({ u"--record"_s, path });
    if (QTest::currentTestFailed())
        return;
    connectToBoard();
    // Far more lines than 8 KiB hold.
    QByteArray reports;
    // At 51 bytes or more a line, 400 lines come to over 20,000 bytes, against the 8192 the disk
    // holds.
    for (int i = 0; i < 400; ++i)
        reports += temperatureReport(i % 200);
    m_board->send(reports);
    QVERIFY2(waitForProperty(u"Recording"_s, QString()), "the record did not stop");
    QVERIFY2(waitFor([&] { return windowCount() == 2; }, waitMs, pollMs), "no box");
    // The panel goes on, and the failure is told once.
    m_board->send("3");
    QVERIFY(waitForProperty(
        u"Relays"_s, QVariant::fromValue(QList<bool> { false, false, true, false })));
    QCOMPARE(windowCount(), 2);

    const ReadBack back = readBack(path);
    QVERIFY(back.firstIsHeader);
    // The disk fills in the middle of a line, yet the file must end with a complete one.
    QVERIFY(back.wholeLines);
    QVERIFY(back.timesValid);
    QVERIFY(back.rows.size() > 10);
    QCOMPARE(back.rows.constFirst(), u"Com1|connected||"_s);
    // Row 0 is the connection, so row i holds temperature i - 1, and row 201 would be 0 again.
    // This shows that the lines before the stop are all there and in order.
    for (qsizetype i = 1; i < back.rows.size(); ++i)
        QCOMPARE(back.rows.at(i), u"Com1|temperature||%1"_s.arg((i - 1) % 200));
}

void tst_E2eRecord::folderWithNoRightIsOneBox()
{
    const QString folder = m_dir.filePath(u"locked"_s);
    QVERIFY(QDir().mkpath(folder));
    // The owner may list and enter the folder but not create files in it. Root would get past that
    // mode, so the panel is started without the override.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = folder + u"/board.csv"_s;
    startPanel({ u"--record"_s, path }, true);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitFor([&] { return windowCount() == 2; }, waitMs, pollMs), "no box");
    QCOMPARE(property(u"Recording"_s), QVariant(QString()));
    // The same through the bus: the call's error, and no second box.
    const QDBusMessage reply = call(u"StartRecording"_s, { path });
    QCOMPARE(reply.errorName(), failedError);
    QCOMPARE(reply.errorMessage(), u"Cannot record to %1: Permission denied."_s.arg(path));
    // Still two windows after half a second: the box from the start stays, and the refused call
    // adds none.
    QVERIFY(!waitFor([&] { return windowCount() > 2; }, 500, pollMs));
    QVERIFY(!QFileInfo::exists(path));
}

void tst_E2eRecord::unknownArgumentIsNamedOnStderr()
{
    const QString path = m_dir.filePath(u"board.csv"_s);
    // The value after the unknown option is reported as an argument of its own, and --record
    // behind both must still take effect.
    startPanel({ u"--colour"_s, u"green"_s, u"--record"_s, path });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(property(u"Recording"_s), QVariant(path));
    QVERIFY(m_session->requestClose(m_panel->processId(), title));
    QVERIFY(m_panel->waitForFinished(waitMs));
    QCOMPARE(m_panel->exitCode(), 0);
    const QStringList err = QString::fromLocal8Bit(m_panel->readAllStandardError()).split(u'\n');
    // The output is split into lines, so each message has to match a whole line.
    QVERIFY(err.contains(u"tervane-panel: unknown argument \"--colour\" left aside"_s));
    QVERIFY(err.contains(u"tervane-panel: unknown argument \"green\" left aside"_s));
}

QTEST_GUILESS_MAIN(tst_E2eRecord)
#include "tst_e2e_record.moc"
