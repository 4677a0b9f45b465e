/*
 * Checks the wording of a trace of the bytes on the line, and that the trace stays silent until a
 * filter rule turns it on. ExplainFrame takes the bytes of one read and a context, and returns a
 * text and the context for the next read, so a sequence of reads has to pass each result on. The
 * tracer's own lines are caught by a Qt message handler, which shares the two globals below with
 * tracerLines().
 */
#include "app/serial/linetrace.h"

#include <QObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A message handler is a plain function with no object to write to, so the caught lines go into
// this global. It must be cleared before each row.
QStringList traced;
// Null until tracerLines() stores the handler it replaced; captureLine() calls it without a check.
QtMessageHandler previousHandler = nullptr;

// Keeps messages of the traced category and hands the others to the earlier handler, so that test
// output still appears. Elapsed times differ from run to run, so " at 12 ms" is stored as " at N
// ms" to make the lines comparable.
void captureLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "tervane.line") == 0) {
        static const QRegularExpression time(u" at \\d+ ms"_s);
        traced << QString(text).replace(time, u" at N ms"_s);
        return;
    }
    previousHandler(type, context, text);
}

} // namespace

class tst_LineTrace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void explainFrame_data();
    void explainFrame();
    void readsInARow_data();
    void readsInARow();
    void offByDefault();
    void tracerLines_data();
    void tracerLines();
};

void tst_LineTrace::explainFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    // True when the read before ended in a temperature code, so that the first byte of this frame
    // is really its value. The column valueNextAfter holds the same fact for the read that
    // follows.
    QTest::addColumn<bool>("valueNext");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valueNextAfter");

    const QString split = u"the value of a temperature split across reads, taken as a code"_s;
    QTest::newRow("relay on") << QByteArray("2") << false << u"Relay2 On"_s << false;
    QTest::newRow("relay off") << QByteArray("8") << false << u"Relay4 Off"_s << false;
    QTest::newRow("input off") << QByteArray("G") << false << u"Input3 Off"_s << false;
    // The code '+' is followed by one byte holding the temperature as a plain number: 0x19 is 25.
    QTest::newRow("whole temperature") << QByteArray("+\x19") << false << u"Temp: 25"_s << false;
    // '5' alone would mean Relay1 Off, but straight after '+' it is a value: 0x35 is 53.
    QTest::newRow("temperature whose value is a code")
        << QByteArray("+5") << false << u"Temp: 53"_s << false;
    // One read yields one report. The '1' counts and the 'B', byte 0x42, is explained as lost.
    QTest::newRow("two reports: the second is lost")
        << QByteArray("1B") << false << u"Relay1 On; lost 42 (Input2 On): two reports in one read"_s
        << false;
    QTest::newRow("a report and an unlisted byte")
        << QByteArray("1x") << false << u"Relay1 On; lost 78: unlisted code"_s << false;
    QTest::newRow("unlisted code")
        << QByteArray("a") << false << u"lost 61: unlisted code"_s << false;
    // An unlisted first byte spoils the whole read, so even the valid '1' behind it is lost.
    QTest::newRow("unlisted code takes a report with it")
        << QByteArray("Z1") << false
        << u"lost 5a: unlisted code; lost 31 (Relay1 On): in one read with an unlisted code"_s
        << false;
    // With no byte behind it the code reads as 0, and the context must say that the value is still
    // to come.
    QTest::newRow("temperature code alone")
        << QByteArray("+") << false
        << u"Temp: 0 (a temperature split across reads: its value comes in the next read and is "
           "taken as a code)"_s
        << true;
    // The code is lost here because it is the second report, yet its value still arrives with the
    // next read, so the flag is set all the same.
    QTest::newRow("temperature code after a report")
        << QByteArray("3+") << false
        << u"Relay3 On; lost 2b (temperature): two reports in one read; its value comes in the "
           "next read and is taken as a code"_s
        << true;
    QTest::newRow("split value, unlisted")
        << QByteArray("\x19") << true << u"lost 19: "_s + split + u" (unlisted)"_s << false;
    // A temperature of 65 arrives as byte 0x41, which is also the code 'A', so it passes for
    // Input1 On.
    QTest::newRow("split value that is a code")
        << QByteArray("A") << true << u"Input1 On (from 41, "_s + split + u")"_s << false;
    // The literal is in two parts because a hex escape takes in every hex digit that follows:
    // "\x195" would be read as one escape. The '+' in the next row is no hex digit and needs no
    // split.
    QTest::newRow("split value, then a report that is lost") << QByteArray("\x19"
                                                                           "5")
                                                             << true
                                                             << u"lost 19: "_s + split
            + u" (unlisted); lost 35 (Relay1 Off): in one read with an "
              "unlisted code"_s << false;
    QTest::newRow("split value, then a temperature code") << QByteArray("\x19+") << true
                                                          << u"lost 19: "_s + split
            + u" (unlisted); lost 2b (temperature): two reports in one read; its value comes in "
              "the next read and is taken as a code"_s << true;
    // The late value 43 is 0x2b, the same byte as '+', so the following '1' is swallowed as its
    // value: 0x31 is 49.
    QTest::newRow("split value 43 is a temperature code and takes the next report as its value")
        << QByteArray("+1") << true
        << u"Temp: 49 (from 2b, "_s + split
            + u"); lost 31 (Relay1 On): taken as the temperature's value"_s
        << false;
    // The flag ends up false although the frame ends in '+': this byte was itself the awaited
    // value, so no other is due.
    QTest::newRow("split value 43 alone")
        << QByteArray("+") << true << u"Temp: 0 (from 2b, "_s + split + u")"_s << false;
}

void tst_LineTrace::explainFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, valueNext);
    QFETCH(QString, text);
    QFETCH(bool, valueNextAfter);
    const LineTrace::Reading reading = LineTrace::ExplainFrame(frame, { valueNext });
    QCOMPARE(reading.text, text);
    QCOMPARE(reading.after.valueNext, valueNextAfter);
}

void tst_LineTrace::readsInARow_data()
{
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("the five bytes + 19 1 E 2 over three reads")
        << QByteArrayList { "+\x19", "1E", "2" }
        << QStringList { u"Temp: 25"_s,
               u"Relay1 On; lost 45 (Input1 Off): two reports in one read"_s, u"Relay2 On"_s };
    // The late value 49 is 0x31, the code for Relay1 On. The third read is explained normally
    // again, so the mix-up lasts for one read.
    QTest::newRow("a temperature split, its value 0x31 taken as relay 1 on")
        << QByteArrayList { "+", "1", "2" }
        << QStringList { u"Temp: 0 (a temperature split across reads: its value comes in the next "
                         "read and is taken as a code)"_s,
               u"Relay1 On (from 31, the value of a temperature split across reads, taken as a "
               "code)"_s,
               u"Relay2 On"_s };
}

void tst_LineTrace::readsInARow()
{
    QFETCH(QByteArrayList, frames);
    QFETCH(QStringList, texts);
    // Starts with no value awaited and is replaced after each frame; without that the second read
    // of a split temperature would look like an ordinary report.
    LineTrace::Context context;
    QStringList explained;
    for (const QByteArray &frame : frames) {
        const LineTrace::Reading reading = LineTrace::ExplainFrame(frame, context);
        explained << reading.text;
        context = reading.after;
    }
    QCOMPARE(explained, texts);
}

void tst_LineTrace::offByDefault()
{
    QCOMPARE(QString::fromLatin1(lcLine().categoryName()), u"tervane.line"_s);
    // Has to be checked before this test sets a rule of its own.
    QVERIFY(!lcLine().isDebugEnabled());
    // Info and above stay on, as for every category; the trace uses none.
    QVERIFY(lcLine().isInfoEnabled());
    QLoggingCategory::setFilterRules(u"tervane.line.debug=true"_s);
    QVERIFY(lcLine().isDebugEnabled());
    // Filter rules hold for the whole process, so an empty set is put back to return the category
    // to its default.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!lcLine().isDebugEnabled());
}

void tst_LineTrace::tracerLines_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("on")
        << true
        << QStringList {
               u"open Com2 (/dev/board, which is /dev/ttyUSB0): 9600,n,8,1, DTR on, RTS off"_s,
               u"sent 36 (Relay2 Off) from SwitchRelay (D-Bus) at N ms"_s,
               u"sent 31 (Relay1 On) from QObject at N ms"_s,
               u"sent 7a from nothing at N ms"_s,
               u"read 41 at N ms: Input1 On"_s,
               u"3 bytes dropped at N ms: the input is full (262144 bytes wait unread)"_s,
               u"gone Com2 (/dev/board, which is /dev/ttyUSB0) at N ms: the device vanished; the port is closed"_s,
               u"returned Com2 (/dev/board, which is /dev/ttyUSB0): the device is back and open again"_s,
               u"failure: Com2 (/dev/board) is gone"_s,
               u"close Com2 (/dev/board, which is /dev/ttyUSB0) at N ms"_s,
           };
    // With the category off the same calls must leave no line at all.
    QTest::newRow("off") << false << QStringList();
}

void tst_LineTrace::tracerLines()
{
    QFETCH(bool, on);
    QFETCH(QStringList, lines);
    // The rule comes before the tracer is made and used, so that it covers all of its calls.
    QLoggingCategory::setFilterRules(on ? u"tervane.line.debug=true"_s : QString());
    traced.clear();
    previousHandler = qInstallMessageHandler(captureLine);
    {
        // The inner block ends the tracer's life while the handler is still in place, so a line
        // written on destruction would be caught as well.
        LineTracer tracer;
        QObject dbusCall;
        dbusCall.setObjectName(u"SwitchRelay (D-Bus)"_s);
        // Without an object name the sender is shown by its class, QObject, and a null sender as
        // "nothing".
        QObject unnamed;
        tracer.opened(2, "/dev/board", "/dev/ttyUSB0", u"9600,n,8,1"_s, true, false);
        tracer.sent('6', &dbusCall);
        tracer.sent('1', &unnamed);
        // 'z' is byte 0x7a and not a listed code, so its line has no meaning in brackets.
        tracer.sent('z', nullptr);
        tracer.read("A");
        // Zero dropped bytes must leave no line; only the call with 3 appears among the expected
        // ones.
        tracer.dropped(0, 262144);
        tracer.dropped(3, 262144);
        tracer.gone(u"Com2 (/dev/board, which is /dev/ttyUSB0)"_s);
        tracer.returned(2, "/dev/board", "/dev/ttyUSB0");
        LineTracer::failure(u"Com2 (/dev/board) is gone"_s);
        tracer.closed(2, "/dev/board", "/dev/ttyUSB0");
    }
    // Handler and rules are put back before the comparison, because a failing QCOMPARE returns at
    // once and would leave them in force for later tests.
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(traced, lines);
}

QTEST_APPLESS_MAIN(tst_LineTrace)
#include "tst_linetrace.moc"
