/*
 * Runs the board simulator as a child process and checks it from outside, by its standard output,
 * exit code, files and the bytes that pass through its terminal device. A typical test reads the
 * first line of output, which names the device, opens that as the panel would through Device,
 * writes command bytes and compares the answer. Reading the line first is what tells the test that
 * the device is there. Each test function starts a simulator of its own, so no state passes from
 * one to the next.
 */
#include "boardprocess.h"
#include "support/testlocation.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The simulator under test.
const QString simulatorProgram = testLocation("TERVANE_BOARD_SIM_PATH");

// The panel's end of the line: the device opened raw and non-blocking.
class Device {
public:
    // O_NOCTTY keeps the device from becoming the test's controlling terminal. Raw mode matters
    // because a terminal in its default mode echoes input, translates some bytes and holds input
    // back until a newline, and the board's bytes contain none.
    explicit Device(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios settings {};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_fd, TCSANOW, &settings);
        }
    }
    ~Device() { close(); }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        // Resetting the descriptor makes a second call harmless: the destructor also calls
        // close(), and by then the number could belong to another open file.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool write(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Whatever arrives within the time; stops early once count bytes are in.
    QByteArray read(int timeoutMs, int count = -1)
    {
        // With a negative count this listens for the whole time, which is how the tests check that
        // nothing more arrives. A chunk is appended whole, so the result can be longer than count,
        // and comparing it with the expected answer then exposes surplus bytes. When poll()
        // reports nothing or is interrupted, the loop goes back to the deadline.
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (count < 0 || bytes.size() < count) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            pollfd fd { m_fd, POLLIN, 0 };
            if (::poll(&fd, 1, int(left)) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0)
                bytes.append(buffer, qsizetype(got));
        }
        return bytes;
    }

private:
    int m_fd = -1;
};

// Both intervals are 0 so that the board sends no reports of its own; the bytes read are then just
// the answers, and tests can compare them exactly.
const QStringList quietBoard { QStringLiteral("--quiet"), QStringLiteral("--temp-interval"),
    QStringLiteral("0"), QStringLiteral("--input-interval"), QStringLiteral("0") };

} // namespace

class tst_BoardSim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void vanishesAndReturnsUnderTheSameLink_data();
    void vanishesAndReturnsUnderTheSameLink();
    void relayCommandsAreAnswered_data();
    void relayCommandsAreAnswered();
    void answerWaitsForReplyDelay();
    void temperatureReports();
    void scriptedRun_data();
    void scriptedRun();
    void stopSignalRemovesLink_data();
    void stopSignalRemovesLink();
    void existingFileIsNotReplaced();
    void reopenedDeviceGetsNoStaleBytes_data();
    void reopenedDeviceGetsNoStaleBytes();
    void badUsageExitsTwo_data();
    void badUsageExitsTwo();
    void helpNamesEveryOption();
};

void tst_BoardSim::relayCommandsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("answer");

    // By the row names, code n switches relay n on and code n + 4 switches it off, so relay 4 off
    // is "8". The board answers a command by sending the same byte back.
    QTest::newRow("relay 3 on") << QByteArray("3") << QByteArray("3");
    QTest::newRow("relay 4 off") << QByteArray("8") << QByteArray("8");
    QTest::newRow("every command in a row") << QByteArray("12345678") << QByteArray("12345678");
    QTest::newRow("9 is ignored") << QByteArray("93") << QByteArray("3");
    // The length 7 is given because the data holds a NUL byte, at which a plain C string would
    // end: A, +, H, 0, 0x00, 0xff, 5. The literal is split before the 5 because a hex escape takes
    // in all hex digits that follow it.
    QTest::newRow("report codes and zero are ignored") << QByteArray("A+H0\x00\xff"
                                                                     "5",
        7) << QByteArray("5");
}

void tst_BoardSim::relayCommandsAreAnswered()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, answer);

    BoardProcess simulator(simulatorProgram, quietBoard);
    const QString path = simulator.readLine();
    QVERIFY2(path.startsWith(u"/dev/"_s), qPrintable(path));
    Device device(path);
    QVERIFY(device.isOpen());
    QVERIFY(device.write(written));
    QCOMPARE(device.read(3000, int(answer.size())), answer);
    // Nothing more follows: the ignored bytes got no answer of their own.
    QCOMPARE(device.read(200), QByteArray());
}

void tst_BoardSim::answerWaitsForReplyDelay()
{
    BoardProcess simulator(
        simulatorProgram, quietBoard + QStringList { u"--reply-delay"_s, u"300"_s });
    Device device(simulator.readLine());
    QVERIFY(device.isOpen());
    // The clock starts before the write, so the time measured includes the whole delay. The limit
    // of 290 ms leaves 10 ms for coarse timers.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(device.write("2"));
    QCOMPARE(device.read(3000, 1), QByteArray("2"));
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
}

void tst_BoardSim::temperatureReports()
{
    BoardProcess simulator(simulatorProgram,
        { u"--quiet"_s, u"--input-interval"_s, u"0"_s, u"--temp-interval"_s, u"50"_s,
            u"--temp-start"_s, u"25"_s, u"--seed"_s, u"5"_s });
    Device device(simulator.readLine());
    QVERIFY(device.isOpen());
    const QByteArray reports = device.read(5000, 8);
    QCOMPARE(reports.size(), 8);
    QCOMPARE(reports.left(2), QByteArray("+\x19"));
    for (int i = 0; i < 8; i += 2) {
        QCOMPARE(reports.at(i), '+');
        // A report is '+' and one byte holding the temperature. The first must be the start value,
        // 0x19 or 25, and each later one may drift one degree further: at i = 6, the fourth
        // report, 22 to 28 is accepted.
        QVERIFY2(qAbs(int(quint8(reports.at(i + 1))) - 25) <= i / 2,
            qPrintable(QString::number(quint8(reports.at(i + 1)))));
    }
}

void tst_BoardSim::scriptedRun_data()
{
    QTest::addColumn<bool>("onStdin");
    QTest::newRow("script file") << false;
    QTest::newRow("script on stdin") << true;
}

void tst_BoardSim::scriptedRun()
{
    QFETCH(bool, onStdin);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "after" counts from the step before it, so the last step is due at 250 + 50 = 300 ms. Hex
    // pairs and quoted text can be mixed in a step: 31 "+" 16 sends '1', '+' and the byte 22. The
    // steps thus give 2 + 1 + 3 = 6 bytes, the number the read loop waits for.
    const QByteArray script = "# two reports, then a relay report and a temperature together\n"
                              "at 100 send 2B 19\n"
                              "at 250 send \"B\"\n"
                              "after 50 send 31 \"+\" 16\n";
    const QString scriptPath = dir.filePath(u"board.script"_s);
    const QString recordPath = dir.filePath(u"record.txt"_s);
    {
        QFile file(scriptPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
    }

    BoardProcess simulator(simulatorProgram,
        { u"--quiet"_s, u"--script"_s, onStdin ? u"-"_s : scriptPath, u"--record"_s, recordPath });
    if (onStdin) {
        simulator.process().write(script);
        simulator.process().closeWriteChannel();
    }
    const QString path = simulator.readLine();
    QVERIFY2(path.startsWith(u"/dev/"_s), qPrintable(path));

    QElapsedTimer clock;
    clock.start();
    Device device(path);
    QVERIFY(device.isOpen());
    // Not answered in script mode, only recorded.
    QVERIFY(device.write("7Z"));

    // Every chunk read, with the time it came; a chunk may hold several
    // steps. Meanwhile watch stdout for "done".
    QByteArray all;
    QList<qint64> arrivalMs;
    QString done;
    qint64 doneMs = -1;
    while ((all.size() < 6 || done.isNull()) && clock.elapsed() < 5000) {
        all += device.read(20);
        // resize() fills just the new entries, so each byte keeps the time of the pass that
        // brought it. As each read listens for 20 ms, a recorded time can be that much later than
        // the arrival, but not earlier.
        arrivalMs.resize(all.size(), clock.elapsed());
        if (done.isNull()) {
            done = simulator.readLine(1);
            doneMs = clock.elapsed();
        }
    }
    QCOMPARE(done, u"done"_s);
    QVERIFY2(doneMs >= 300, qPrintable(QString::number(doneMs)));
    QCOMPARE(device.read(200), QByteArray());
    // The literal is split after \x19 because the B that follows is a hex digit and would be taken
    // into the escape.
    QCOMPARE(all,
        QByteArray("+\x19"
                   "B1+\x16"));

    // Each step comes no sooner than its time (the clock started before the
    // open that is time zero), and not much later.
    const struct {
        // Index in the received bytes at which a step begins: the first step fills 0 and 1, the
        // second 2, the third 3 to 5.
        qsizetype offset;
        qint64 dueMs;
    } steps[] = { { 0, 100 }, { 2, 250 }, { 3, 300 } };
    for (const auto &step : steps) {
        const qint64 atMs = arrivalMs.at(step.offset);
        QVERIFY2(atMs >= step.dueMs && atMs <= step.dueMs + 1500,
            qPrintable(QStringLiteral("byte %1 came at %2 ms").arg(step.offset).arg(atMs)));
    }

    QVERIFY(simulator.signalAndWait(SIGTERM));
    QCOMPARE(simulator.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.process().exitCode(), 0);

    QFile record(recordPath);
    QVERIFY(record.open(QIODevice::ReadOnly));
    // Two records, each ended by a newline, split into three pieces of which the last is empty;
    // this also proves that the file holds nothing else.
    const QList<QByteArray> lines = record.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2), QByteArray());
    QByteArray recorded;
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> fields = lines.at(i).split(' ');
        QCOMPARE(fields.size(), 2);
        bool isNumber = false;
        const int ms = fields.at(0).toInt(&isNumber);
        QVERIFY2(isNumber && ms >= 0 && ms < 5000, lines.at(i).constData());
        recorded += fields.at(1) + ' ';
    }
    // The two bytes written, '7' and 'Z', appear in hex, one record per byte.
    QCOMPARE(recorded, QByteArray("37 5A "));
}

void tst_BoardSim::stopSignalRemovesLink_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_BoardSim::stopSignalRemovesLink()
{
    QFETCH(int, signal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(u"board"_s);
    // An old link left behind by an earlier run is replaced.
    QVERIFY(QFile::link(u"/nonexistent/pts"_s, link));

    BoardProcess simulator(simulatorProgram, quietBoard + QStringList { u"--link"_s, link });
    const QString path = simulator.readLine();
    QVERIFY2(path.startsWith(u"/dev/"_s), qPrintable(path));
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    {
        Device device(link);
        QVERIFY(device.isOpen());
        QVERIFY(device.write("4"));
        QCOMPARE(device.read(3000, 1), QByteArray("4"));
    }

    QVERIFY(simulator.signalAndWait(signal));
    QCOMPARE(simulator.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.process().exitCode(), 0);
    // Both checks are needed: exists() follows links and is false for a link whose target has
    // gone, so on its own it would miss a link left behind.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link));
}

void tst_BoardSim::existingFileIsNotReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(u"board"_s);
    {
        QFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }

    BoardProcess simulator(simulatorProgram, quietBoard + QStringList { u"--link"_s, link });
    QVERIFY(simulator.process().waitForFinished(5000));
    // Exit code 1 stands for a failure at run time, as against 2 for bad usage in
    // badUsageExitsTwo().
    QCOMPARE(simulator.process().exitCode(), 1);
    QVERIFY(simulator.process().readAllStandardError().contains(
        link.toLocal8Bit() + ": it exists and is not a symbolic link"));
    QFile file(link);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void tst_BoardSim::reopenedDeviceGetsNoStaleBytes_data()
{
    QTest::addColumn<int>("replyDelayMs");
    QTest::addColumn<int>("heldOpenMs");

    // The rows put the close on either side of the answer. With a delay of 150 ms and no hold, the
    // device is closed before the answer is due; with no delay and a hold of 150 ms, the answer
    // has been sent but not read.
    QTest::newRow("answer due after the close is dropped") << 150 << 0;
    QTest::newRow("unread answer is discarded at the close") << 0 << 150;
}

void tst_BoardSim::reopenedDeviceGetsNoStaleBytes()
{
    QFETCH(int, replyDelayMs);
    QFETCH(int, heldOpenMs);

    BoardProcess simulator(simulatorProgram,
        { u"--quiet"_s, u"--input-interval"_s, u"0"_s, u"--temp-interval"_s, u"0"_s,
            u"--reply-delay"_s, QString::number(replyDelayMs) });
    const QString path = simulator.readLine();
    {
        Device device(path);
        QVERIFY(device.isOpen());
        QVERIFY(device.write("1"));
        QTest::qWait(heldOpenMs);
    }
    // The simulator keeps running while nobody has the device open, and idles.
    const long ticksBefore = simulator.cpuTicks();
    QTest::qWait(500);
    QCOMPARE(simulator.process().state(), QProcess::Running);
    QVERIFY(ticksBefore >= 0);
    QVERIFY2(
        simulator.cpuTicks() - ticksBefore <= 10, "the simulator spins while the device is closed");

    Device device(path);
    QVERIFY(device.isOpen());
    QVERIFY(device.write("6"));
    // An old "1" would come before or together with the "6" and fail this comparison. One that
    // comes later is caught by the next read, which listens for 300 ms, twice the longest reply
    // delay used here.
    QCOMPARE(device.read(3000, 1), QByteArray("6"));
    QCOMPARE(device.read(300), QByteArray());
}

void tst_BoardSim::badUsageExitsTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("unknown option") << QStringList { u"--bogus"_s } << QByteArray()
                                    << QByteArray("tervane-board-sim: unknown option --bogus\n");
    QTest::newRow("bad delay") << QStringList { u"--reply-delay"_s, u"soon"_s } << QByteArray()
                               << QByteArray("option --reply-delay: 'soon' is not a time in ms");
    QTest::newRow("bad script line names it")
        << QStringList { u"--script"_s, u"-"_s } << QByteArray("at 10 send 31\n\nat 20 sned 32\n")
        << QByteArray("script - line 3: expected 'send', 'vanish' or 'return' after the time, got "
                      "'sned'\n");
    QTest::newRow("missing script file")
        << QStringList { u"--script"_s, u"/nonexistent/board.script"_s } << QByteArray()
        << QByteArray(
               "cannot read the script /nonexistent/board.script: No such file or directory\n");
}

void tst_BoardSim::badUsageExitsTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, message);

    BoardProcess simulator(simulatorProgram, arguments);
    simulator.process().write(script);
    simulator.process().closeWriteChannel();
    QVERIFY(simulator.process().waitForFinished(5000));
    QCOMPARE(simulator.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.process().exitCode(), 2);
    // Standard output has to stay empty on an error, since whoever starts the simulator takes its
    // first line for the device path.
    QCOMPARE(simulator.process().readAllStandardOutput(), QByteArray());
    const QByteArray error = simulator.process().readAllStandardError();
    QVERIFY2(error.contains(message), error.constData());
    QVERIFY2(error.contains("Try 'tervane-board-sim --help'."), error.constData());
}

void tst_BoardSim::helpNamesEveryOption()
{
    BoardProcess simulator(simulatorProgram, { u"--help"_s });
    QVERIFY(simulator.process().waitForFinished(5000));
    QCOMPARE(simulator.process().exitCode(), 0);
    const QByteArray help = simulator.process().readAllStandardOutput();
    QVERIFY(help.startsWith("Usage: tervane-board-sim [OPTION]...\n"));
    for (const char *option : { "--link PATH", "--reply-delay MS", "--temp-interval MS",
             "--temp-start N", "--input-interval MS", "--seed N", "--script FILE", "--answer",
             "--record FILE", "--exit-after MS", "--quiet", "-h, --help", "at MS send BYTES",
             "after MS send BYTES", "\"done\"" })
        QVERIFY2(help.contains(option), option);
}

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_BoardSim)
void tst_BoardSim::vanishesAndReturnsUnderTheSameLink_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("unreadableMs");
    QTest::newRow("SIGUSR1, then SIGUSR2") << u"signals"_s << 0;
    QTest::newRow("script steps: vanish, then return") << u"script"_s << 0;
    QTest::newRow("a return unreadable at first, as before udev sets the mode")
        << u"signals"_s << 400;
}

void tst_BoardSim::vanishesAndReturnsUnderTheSameLink()
{
    QFETCH(QString, how);
    QFETCH(int, unreadableMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(u"board"_s);
    QStringList arguments { u"--quiet"_s, u"--link"_s, link, u"--unreadable-for"_s,
        QString::number(unreadableMs) };
    if (how == u"script") {
        QFile script(dir.filePath(u"script"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("at 100 vanish\nafter 200 return\n");
        script.close();
        // A scripted board records commands without answering them, as scriptedRun() shows, so
        // --answer is needed for the "3" written at the end to be answered.
        arguments << u"--script"_s << script.fileName() << u"--answer"_s;
    } else {
        arguments << u"--temp-interval"_s << u"0"_s << u"--input-interval"_s << u"0"_s;
    }
    BoardProcess simulator(simulatorProgram, arguments);
    const QString first = simulator.readLine();
    QVERIFY2(first.startsWith(u"/dev/"_s), qPrintable(first));
    // Opened while the first device still exists. In the script row this also starts the script's
    // clock, so the vanish step follows 100 ms after it.
    Device device(link);
    QVERIFY(device.isOpen());
    if (how == u"signals")
        QVERIFY(simulator.signal(SIGUSR1));
    QCOMPARE(simulator.readLine(), u"vanished"_s);
    QVERIFY(!QFileInfo(link).isSymLink());
    device.close();

    if (how == u"signals")
        QVERIFY(simulator.signal(SIGUSR2));
    const QString returned = simulator.readLine();
    QVERIFY2(returned.startsWith(u"returned /dev/"_s), qPrintable(returned));
    // Skips the nine characters of "returned ", so "returned /dev/pts/7" leaves "/dev/pts/7".
    const QString path = returned.mid(9);
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    struct stat info { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // For the first 400 ms the new device has no permission bits at all, so this check has to come
    // soon after the "returned" line. The test then polls until the owner may read and write
    // (0600) before it opens the link, which an ordinary user could not do earlier.
    if (unreadableMs > 0) {
        QCOMPARE(info.st_mode & 0777, 0u);
        QTRY_VERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0
            && (info.st_mode & 0600) == 0600);
    }
    // The board plays on the new device.
    Device again(link);
    QVERIFY(again.isOpen());
    QVERIFY(again.write("3"));
    QCOMPARE(again.read(3000, 1), QByteArray("3"));

    QVERIFY(simulator.signalAndWait(SIGTERM));
    QCOMPARE(simulator.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link));
}

#include "tst_boardsim.moc"
