/*
 * Checks with tables of rows how a line setting such as "9600,n,8,1" is parsed and how an error
 * description is trimmed for display. A slot ending in _data fills the table, and Qt Test then
 * runs the slot of the same name once per row, which fetches the columns by name. Good texts are
 * compared field by field, while bad ones must throw an Exception whose message names the field at
 * fault.
 */
#include "app/serial/linesettings.h"
#include "app/serial/serialfailures.h"
#include "toolkit/exception.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_LineSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void controlErrorText_data();
    void controlErrorText();
};

void tst_LineSettings::accepted_data()
{
    // QFETCH finds a column by this name and type, so a change here has to be made in accepted()
    // too. The enum values travel as int, which is why both sides cast them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("the board's line")
        << u"9600,n,8,1"_s << 9600 << int(QSerialPort::NoParity) << 8 << int(QSerialPort::OneStop);
    // Blanks around a field do not count and the parity letter may be in either case: " E " still
    // gives even parity.
    QTest::newRow("upper-case parity and blanks")
        << u" 19200 , E , 7 , 2 "_s << 19200 << int(QSerialPort::EvenParity) << 7
        << int(QSerialPort::TwoStop);
    QTest::newRow("odd, one and a half stop bits")
        << u"110,o,5,1.5"_s << 110 << int(QSerialPort::OddParity) << 5
        << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("mark") << u"115200,m,8,1"_s << 115200 << int(QSerialPort::MarkParity) << 8
                          << int(QSerialPort::OneStop);
    QTest::newRow("space") << u"300,s,6,1"_s << 300 << int(QSerialPort::SpaceParity) << 6
                           << int(QSerialPort::OneStop);
}

void tst_LineSettings::accepted()
{
    QFETCH(QString, text);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    const LineSettings settings = ParseLineSettings(text);
    QCOMPARE(settings.baudRate, baud);
    QCOMPARE(int(settings.parity), parity);
    QCOMPARE(int(settings.dataBits), dataBits);
    QCOMPARE(int(settings.stopBits), stopBits);
}

void tst_LineSettings::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // With the wrong number of fields the complaint is about the count, not about the first field
    // that is missing.
    QTest::newRow("empty") << QString() << u"four fields"_s;
    QTest::newRow("three fields") << u"9600,n,8"_s << u"four fields"_s;
    QTest::newRow("five fields") << u"9600,n,8,1,1"_s << u"four fields"_s;
    QTest::newRow("baud not a number") << u"fast,n,8,1"_s << u"baud rate"_s;
    // These three parse as numbers but lie outside the accepted range, and they give the same
    // reason as a text that is no number.
    QTest::newRow("baud zero") << u"0,n,8,1"_s << u"baud rate"_s;
    QTest::newRow("baud negative") << u"-9600,n,8,1"_s << u"baud rate"_s;
    QTest::newRow("baud too high") << u"4000001,n,8,1"_s << u"baud rate"_s;
    QTest::newRow("parity unknown") << u"9600,x,8,1"_s << u"parity"_s;
    QTest::newRow("parity spelled out") << u"9600,none,8,1"_s << u"parity"_s;
    QTest::newRow("four data bits") << u"9600,n,4,1"_s << u"data bits"_s;
    QTest::newRow("nine data bits") << u"9600,n,9,1"_s << u"data bits"_s;
    QTest::newRow("three stop bits") << u"9600,n,8,3"_s << u"stop bits"_s;
    // The last comma still opens a fourth field, so the count is right and the empty stop bits are
    // what is refused.
    QTest::newRow("stop bits empty") << u"9600,n,8,"_s << u"stop bits"_s;
}

void tst_LineSettings::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    try {
        ParseLineSettings(text);
        // Reached only when nothing was thrown, so a bad text that parses fails its row.
        QFAIL("the text was accepted");
    } catch (const Exception &error) {
        // The message quotes the text exactly as given, so for "9600,n,8" it begins with Invalid
        // Settings "9600,n,8": and the reason follows.
        QVERIFY2(error.message().startsWith(u"Invalid Settings \""_s + text + u"\": "_s),
            qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        // Each refusal also has to show a well-formed setting as a model, whatever field was
        // wrong.
        QVERIFY(error.message().contains(u"9600,n,8,1"_s));
    }
}

void tst_LineSettings::controlErrorText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"Port busy"_s << u"Port busy"_s;
    QTest::newRow("full stops cut") << u"Port busy..."_s << u"Port busy"_s;
    // Full stops and white space are cut from the end in any mix: first the tab, line feed,
    // carriage return and blank, then the full stop behind them.
    QTest::newRow("blanks and line ends cut") << u"Port busy. \r\n\t"_s << u"Port busy"_s;
    QTest::newRow("inner full stop kept") << u"1.5 stop bits. "_s << u"1.5 stop bits"_s;
    // Nothing is left of this text, and an empty result equals the null QString expected here.
    QTest::newRow("only full stops") << u". ."_s << QString();
}

void tst_LineSettings::controlErrorText()
{
    QFETCH(QString, description);
    QFETCH(QString, text);
    QCOMPARE(ControlErrorText(description), text);
}

QTEST_GUILESS_MAIN(tst_LineSettings)
#include "tst_linesettings.moc"
