/*
 * Drives a real panel window against a board on a pseudo-terminal and compares the messages it
 * logs under "tervane.line" with the text expected for each scenario. A row's steps go through
 * run() to playSteps(), while a Capture collects the lines and rewrites whatever differs between
 * runs. The logging rule and the Capture have to be in place before the window is made, because
 * opening the port is itself traced. The last test plays similar steps without the rule and
 * expects no line at all.
 */
#include "app/mainform.h"
#include "app/serial/linetrace.h"
#include "app/serial/serialcontrol.h"
#include "connectedwindow.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"
#include "windowsteps.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every message of the category "tervane.line" while a Capture lives;
// other messages go on to the handler before it.
QStringList capturedLines;
// Set by the Capture constructor, called by captureLine() for foreign messages and put back by the
// destructor.
QtMessageHandler previousHandler = nullptr;

void captureLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A message context may carry no category, so the pointer is tested before the comparison.
    if (context.category && qstrcmp(context.category, "tervane.line") == 0) {
        capturedLines << text;
        return;
    }
    // Passing the rest on keeps Qt Test's own handling of warnings at work during a capture.
    previousHandler(type, context, text);
}

// Only one may live at a time: a second would store captureLine() itself as the previous handler,
// and a foreign message would then recurse without end.
class Capture {
public:
    Capture()
    {
        capturedLines.clear();
        previousHandler = qInstallMessageHandler(captureLine);
    }
    ~Capture() { qInstallMessageHandler(previousHandler); }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    // The lines so far, the times since opening written "N" and the board's
    // device "<device>": both differ from run to run. The kernel hands a
    // flood over in chunks of its own choosing, each with its own line of
    // dropped bytes: lines in a row that drop bytes for the same reason are
    // added up into one.
    QStringList lines(const QString &device) const
    {
        // Needs the word "at" before the number, so "each 10 ms" in the overflow message stays as
        // it is.
        static const QRegularExpression time(u" at \\d+ ms"_s);
        QStringList lines;
        // The sum held by the last entry of the result if that entry is a drop line, otherwise 0.
        qsizetype dropped = 0;
        for (QString line : std::as_const(capturedLines)) {
            line.replace(time, u" at N ms"_s).replace(device, u"<device>"_s);
            const QRegularExpressionMatch drop = droppedLine().match(line);
            // A sum above 0 also guarantees that the result has a last entry. Times are already
            // "N" here, so the rest of two drop lines is equal when the reason is. Chunks of 60
            // and 40 bytes come out as one line of 100.
            if (drop.hasMatch() && dropped > 0
                && droppedLine().match(lines.last()).captured(2) == drop.captured(2)) {
                dropped += drop.captured(1).toLongLong();
                lines.last() = QString::number(dropped) + drop.captured(2);
                continue;
            }
            // Any other line sets the sum back to 0, so drops on either side of it stay separate.
            dropped = drop.hasMatch() ? drop.captured(1).toLongLong() : 0;
            lines << line;
        }
        return lines;
    }

    // The bytes dropped so far.
    static qsizetype dropped()
    {
        // Works on the raw lines: one that is no drop line gives an empty capture, which converts
        // to 0. Drops are summed whatever their reason.
        qsizetype total = 0;
        for (const QString &line : std::as_const(capturedLines))
            total += droppedLine().match(line).captured(1).toLongLong();
        return total;
    }

private:
    static const QRegularExpression &droppedLine()
    {
        // Group 1 is the count, group 2 the whole remainder of the line, time and reason included.
        static const QRegularExpression drop(u"^(\\d+)( bytes dropped at .*)$"_s);
        return drop;
    }

public:
    void clear() { capturedLines.clear(); }
};

// Already in the form that Capture::lines() returns, with the device replaced.
const QString opened = u"open Com1 (<device>): 9600,n,8,1, DTR on, RTS on"_s;

} // namespace

class tst_LineTraceWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lines_data();
    void lines();
    void offPrintsNothing();

private:
    void run(TForm1 &form, const QStringList &steps);
    std::unique_ptr<PtyBoard> m_board;
};

void tst_LineTraceWindow::init()
{
    // A new board for each row, so that neither unread bytes nor a vanished device carry over. If
    // it is not valid, the row's test function does not run.
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
}

void tst_LineTraceWindow::cleanup()
{
    // Runs after a failed row too. Without it the debug rule would stay on for offPrintsNothing(),
    // which relies on the trace being off.
    QLoggingCategory::setFilterRules(QString());
    m_board.reset();
}

// Steps as playSteps() plays them, and "flood <n>": the input filled to its
// limit, then n bytes more.
void tst_LineTraceWindow::run(TForm1 &form, const QStringList &steps)
{
    // With "flood 100" and a limit of 262144, 262244 bytes are sent and the step waits until the
    // trace has reported at least 100 as dropped.
    const StepActions flood { { u"flood"_s, [this](const QString &argument) {
                                   const int beyond = argument.toInt();
                                   m_board->send(QByteArray(TMSComm::InputLimit + beyond, 'x'));
                                   // Until the panel has read them all; the trace is on in
                                   // every row that floods, and tells of each chunk it drops.
                                   QTRY_VERIFY_WITH_TIMEOUT(Capture::dropped() >= beyond, 10000);
                               } } };
    playSteps(form, m_board.get(), steps, flood);
}

void tst_LineTraceWindow::lines_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");

    // Shared by the rows in which the value byte arrives one read after its 2b.
    const QString split = u"the value of a temperature split across reads, taken as a code"_s;
    QTest::newRow("one report") << QStringList { u"send 33"_s, u"tick"_s }
                                << QStringList { u"read 33 at N ms: Relay3 On"_s };
    // Hex 19 is 25 in decimal.
    QTest::newRow("a whole temperature") << QStringList { u"send 2b19"_s, u"tick"_s }
                                         << QStringList { u"read 2b 19 at N ms: Temp: 25"_s };
    // The first tick takes both bytes and acts on the first alone; the second tick finds nothing
    // and adds no line.
    QTest::newRow("two reports in one read")
        << QStringList { u"send 3142"_s, u"tick"_s, u"tick"_s }
        << QStringList { u"read 31 42 at N ms: Relay1 On; lost 42 (Input2 On): two reports in "
                         "one read"_s };
    // 19 is no report code, so the late value is merely lost. In the next row the late value is
    // 41, which is one, and it switches Input1 on.
    QTest::newRow("a split temperature")
        << QStringList { u"send 2b"_s, u"tick"_s, u"send 19"_s, u"tick"_s }
        << QStringList { u"read 2b at N ms: Temp: 0 (a temperature split across reads: its value "
                         "comes in the next read and is taken as a code)"_s,
               u"read 19 at N ms: lost 19: "_s + split + u" (unlisted)"_s };
    QTest::newRow("a split temperature whose value is a report code")
        << QStringList { u"send 2b"_s, u"tick"_s, u"send 41"_s, u"tick"_s }
        << QStringList { u"read 2b at N ms: Temp: 0 (a temperature split across reads: its value "
                         "comes in the next read and is taken as a code)"_s,
               u"read 41 at N ms: Input1 On (from 41, "_s + split + u")"_s };
    // Four bytes are read two at a time, as 34 2b and then 14 47, so the temperature code falls in
    // second place and its value opens the next read.
    QTest::newRow("a temperature code after a report, its value in the next read")
        << QStringList { u"send 342b1447"_s, u"tick"_s, u"tick"_s }
        << QStringList { u"read 34 2b at N ms: Relay4 On; lost 2b (temperature): two reports in "
                         "one read; its value comes in the next read and is taken as a code"_s,
               u"read 14 47 at N ms: lost 14: "_s + split
                   + u" (unlisted); lost 47 (Input3 Off): in one read with an unlisted code"_s };
    QTest::newRow("an unlisted code") << QStringList { u"send 61"_s,
        u"tick"_s } << QStringList { u"read 61 at N ms: lost 61: unlisted code"_s };
    // The drop is traced as the bytes arrive and the failure afterwards. However many chunks were
    // dropped, Capture::lines() leaves one line of 100.
    QTest::newRow("a flood past the cap")
        << QStringList { u"flood 100"_s, u"tick"_s }
        << QStringList {
               u"100 bytes dropped at N ms: the input is full (262144 bytes wait unread)"_s,
               u"failure: Com1 (<device>) sends faster than the panel reads: 262144 bytes are "
               "waiting, and what arrives beyond them is dropped until they are read (one report "
               "each 10 ms)"_s
           };
    QTest::newRow("each button names itself")
        << QStringList { u"click R1Onbtn"_s, u"click R4Offbtn"_s }
        << QStringList { u"sent 31 (Relay1 On) from R1Onbtn at N ms"_s,
               u"sent 38 (Relay4 Off) from R4Offbtn at N ms"_s };
    // Opening a second time must give the same line as the first, hence the same constant.
    QTest::newRow("closed and opened again") << QStringList { u"disconnect"_s, u"select 1"_s,
        u"connect"_s } << QStringList { u"close Com1 (<device>) at N ms"_s, opened };
    // The failed press leaves a failure line and no "sent" line.
    QTest::newRow("a button with no port open")
        << QStringList { u"disconnect"_s, u"click R2Onbtn"_s }
        << QStringList { u"close Com1 (<device>) at N ms"_s,
               u"failure: Operation valid only when the port is open: choose a port and press "
               "Connect"_s };
    QTest::newRow("the device vanishes")
        << QStringList { u"vanish"_s, u"tick"_s }
        << QStringList { u"gone Com1 (<device>) at N ms: the device vanished; the port is closed"_s,
               u"failure: Com1 (<device>) is gone: the device was removed or closed; connect "
               "again when it is back"_s };
}

void tst_LineTraceWindow::lines()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    MessageBoxWatcher watcher;
    // Comes before connectedWindow(), or the opening line would not be traced.
    QLoggingCategory::setFilterRules(u"tervane.line.debug=true"_s);
    Capture capture;
    auto form = connectedWindow(*m_board, Polling::Stopped);
    QVERIFY(form->MSComm1->PortOpen());
    // The opening is checked once here and then cleared, so the rows list only what their own
    // steps add.
    QCOMPARE(capture.lines(m_board->path()), QStringList { opened });
    capture.clear();
    run(*form, steps);
    // A failed check inside run() leaves only that function or its lambda, so the test has to stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(capture.lines(m_board->path()), lines);
}

void tst_LineTraceWindow::offPrintsNothing()
{
    MessageBoxWatcher watcher;
    Capture capture;
    auto form = connectedWindow(*m_board, Polling::Stopped);
    QVERIFY(form->MSComm1->PortOpen());
    // In lines(), steps like these each lead to output: a split temperature, a lost report and a
    // button press.
    run(*form, { u"send 2b"_s, u"tick"_s, u"send 3142"_s, u"tick"_s, u"click R1Onbtn"_s });
    if (QTest::currentTestFailed())
        return;
    // Hex 31 is the character "1". Its arrival shows that the click really sent something, so the
    // silence is not for want of activity.
    QCOMPARE(m_board->received(1, 5000), QByteArray("1"));
    run(*form, { u"vanish"_s, u"tick"_s });
    if (QTest::currentTestFailed())
        return;
    // The closed port shows that the panel noticed the vanished device, again without a line.
    QVERIFY(!form->MSComm1->PortOpen());
    QCOMPARE(capture.lines(m_board->path()), QStringList());
}

QTEST_MAIN(tst_LineTraceWindow)
#include "tst_linetrace_window.moc"
