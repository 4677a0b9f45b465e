/*
 * Runs the real panel against a PtyBoard in an X session and compares the trace on its standard
 * error with the lines expected for the logging rule in its environment. Each data row pairs a
 * rule with its lines, and the test body drives the same connect, send, receive and exit for every
 * row. Times and the device path differ between runs, so fixed words replace them before the
 * comparison.
 */
#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "waitfor.h"
#include "xsession.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

constexpr QRgb lime = qRgb(0, 255, 0);

constexpr int pollMs = 30;
constexpr int waitMs = 10000;

} // namespace

// The installed program's trace, as whoever writes the board's firmware
// turns it on: the rule in the environment, the lines on standard error.
class tst_E2eTrace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesOnStandardError_data();
    void linesOnStandardError();
};

void tst_E2eTrace::linesOnStandardError_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("lines");

    // The codes are hexadecimal: the click for relay 2 sends the character 2, which is 0x32, and
    // the board's 3 is 0x33.
    QTest::newRow("turned on")
        << u"tervane.line.debug=true"_s
        << QStringList {
               u"tervane.line: open Com1 (<device>): 9600,n,8,1, DTR on, RTS on"_s,
               u"tervane.line: sent 32 (Relay2 On) from R2Onbtn at N ms"_s,
               u"tervane.line: read 33 at N ms: Relay3 On"_s,
               u"tervane.line: close Com1 (<device>) at N ms"_s,
           };
    QTest::newRow("no rule") << QString() << QStringList();
    QTest::newRow("another category's rule") << u"qt.qpa.*.debug=false"_s << QStringList();
}

void tst_E2eTrace::linesOnStandardError()
{
    QFETCH(QString, rules);
    QFETCH(QStringList, lines);
    XSession session;
    QVERIFY2(session.isValid(), "Xvfb did not start");
    PtyBoard board;
    QVERIFY(board.isValid());

    PanelProcess panel(session);
    panel.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment environment = session.panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, board.path());
    // An inherited rule could turn the trace on in rows that expect none, and an inherited pattern
    // could move the category name from the start of the line, where the filter below looks for
    // it.
    environment.remove(u"QT_LOGGING_RULES"_s);
    environment.remove(u"QT_MESSAGE_PATTERN"_s);
    if (!rules.isEmpty())
        environment.insert(u"QT_LOGGING_RULES"_s, rules);
    QVERIFY(panel.launch(environment));
    const quint32 window = session.waitForWindow(title);
    QVERIFY2(window != 0, "the panel's window did not appear");

    session.click(window, com1Radio);
    session.click(window, connectButton);
    session.click(window, relayOnButton(2));
    QCOMPARE(board.received(1, waitMs), QByteArray("2"));
    board.send("3");
    // The lime label shows that the panel has handled the byte, so Exit cannot come before the
    // read.
    QVERIFY2(
        waitFor([&] { return countPixels(session.screenshot(window), relayLabel(3), lime) > 10; },
            waitMs, pollMs),
        "Relay3 did not turn lime");
    session.click(window, exitButton);
    QVERIFY(panel.waitForFinished(waitMs));
    QCOMPARE(panel.exitCode(), 0);

    static const QRegularExpression time(u" at \\d+ ms"_s);
    QStringList traced;
    for (const QString &line : QString::fromLocal8Bit(panel.readAllStandardError()).split(u'\n')) {
        if (line.startsWith(u"tervane.line"))
            traced
                << QString(line).replace(time, u" at N ms"_s).replace(board.path(), u"<device>"_s);
    }
    // Order and number count too: an empty list passes only if no trace line was written.
    QCOMPARE(traced, lines);
}

QTEST_MAIN(tst_E2eTrace)
#include "tst_e2e_trace.moc"
