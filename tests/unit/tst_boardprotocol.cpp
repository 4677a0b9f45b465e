/*
 * Checks the translation between the board's single-byte codes and relay, input and temperature
 * reports in both directions. BoardCommand is compared with a table of eight commands. DecodeFrame
 * is tested with named edge cases and then with each possible frame of one or two bytes, where
 * expectedFor supplies the answer from the handwritten reportCodes table rather than from the code
 * under test.
 */
#include "app/serial/boardprotocol.h"

#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

using BoardProtocol::DecodeFrame;
using BoardProtocol::Report;
using Kind = BoardProtocol::Report::Kind;

// Lets an optional report be a column type: test data is stored by meta type and fetched again by
// QFETCH.
Q_DECLARE_METATYPE(std::optional<BoardProtocol::Report>)

namespace {

// The board's report codes, written out by hand: code byte -> what it
// reports. Every byte not listed reports nothing.
const std::map<unsigned char, Report> reportCodes {
    { '1', { Kind::Relay, 1, true } },
    { '2', { Kind::Relay, 2, true } },
    { '3', { Kind::Relay, 3, true } },
    { '4', { Kind::Relay, 4, true } },
    { '5', { Kind::Relay, 1, false } },
    { '6', { Kind::Relay, 2, false } },
    { '7', { Kind::Relay, 3, false } },
    { '8', { Kind::Relay, 4, false } },
    { 'A', { Kind::Input, 1, true } },
    { 'B', { Kind::Input, 2, true } },
    { 'C', { Kind::Input, 3, true } },
    { 'D', { Kind::Input, 4, true } },
    { 'E', { Kind::Input, 1, false } },
    { 'F', { Kind::Input, 2, false } },
    { 'G', { Kind::Input, 3, false } },
    { 'H', { Kind::Input, 4, false } },
};

// The value counts only for '+', whose second byte is the temperature. For other codes it is
// ignored: '1' with value 65 still gives relay 1 on. A temperature's on flag is false, which
// matters because reports are compared as a whole.
std::optional<Report> expectedFor(unsigned char code, int value)
{
    if (code == '+')
        return Report { Kind::Temperature, value, false };
    const auto found = reportCodes.find(code);
    if (found == reportCodes.end())
        return std::nullopt;
    return found->second;
}

// Returns a string allocated by qstrdup, which the test framework frees after printing. A literal
// returned directly would be freed as well and crash, hence the copy even for "nothing".
char *describe(const std::optional<Report> &report)
{
    if (!report)
        return qstrdup("nothing");
    const char *kind = report->kind == Kind::Temperature ? "temperature"
        : report->kind == Kind::Relay                    ? "relay"
                                                         : "input";
    return qstrdup(QByteArray(
        QByteArray(kind) + ' ' + QByteArray::number(report->number) + (report->on ? " on" : " off"))
                       .constData());
}

} // namespace

namespace QTest {
// Makes a failing QCOMPARE print both reports. It must be declared ahead of the first comparison
// of this type, or the general template would be used there.
template <> char *toString(const std::optional<Report> &report)
{
    return describe(report);
}
} // namespace QTest

class tst_BoardProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boardCommand_data();
    void boardCommand();
    void decodeFrame_data();
    void decodeFrame();
    void everyOneAndTwoByteFrame();
};

void tst_BoardProtocol::boardCommand_data()
{
    QTest::addColumn<int>("relay");
    QTest::addColumn<bool>("on");
    QTest::addColumn<char>("command");
    // The codes are the ASCII digits '1' to '8'. Switching off is the on code plus 4: relay 3 is
    // 0x33 on and 0x37 off.
    QTest::newRow("relay 1 on") << 1 << true << '\x31';
    QTest::newRow("relay 2 on") << 2 << true << '\x32';
    QTest::newRow("relay 3 on") << 3 << true << '\x33';
    QTest::newRow("relay 4 on") << 4 << true << '\x34';
    QTest::newRow("relay 1 off") << 1 << false << '\x35';
    QTest::newRow("relay 2 off") << 2 << false << '\x36';
    QTest::newRow("relay 3 off") << 3 << false << '\x37';
    QTest::newRow("relay 4 off") << 4 << false << '\x38';
}

void tst_BoardProtocol::boardCommand()
{
    QFETCH(int, relay);
    QFETCH(bool, on);
    QFETCH(char, command);
    QCOMPARE(BoardProtocol::BoardCommand(relay, on), command);
}

void tst_BoardProtocol::decodeFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<std::optional<Report>>("report");
    const std::optional<Report> nothing;
    auto temperature = [](int value) {
        return std::optional<Report>({ Kind::Temperature, value, false });
    };
    // Where char is signed, the byte 0xFF reads as -1 unless it is converted to unsigned first.
    // This row and the next fail if that conversion is lost.
    QTest::newRow("+ 0xFF is 255, never negative") << QByteArray("+\xFF") << temperature(255);
    QTest::newRow("+ 0x80 is 128") << QByteArray("+\x80") << temperature(128);
    // The length is given because the literal would otherwise stop at the zero byte and repeat the
    // case of '+' alone.
    QTest::newRow("+ 0x00 is 0") << QByteArray("+\0", 2) << temperature(0);
    // A missing second byte counts as zero, so this frame and the one before give the same report.
    QTest::newRow("+ alone is 0") << QByteArray("+") << temperature(0);
    QTest::newRow("+ 0x19 is 25") << QByteArray("+\x19") << temperature(25);
    // After '+' the second byte is plain data: the character '5' is 0x35, which is 53, though
    // alone it would mean relay 1 off.
    QTest::newRow("+ then 5 is 53, not a relay") << QByteArray("+5") << temperature(53);
    QTest::newRow("1 then A: relay 1 on, input ignored")
        << QByteArray("1A") << std::optional<Report>({ Kind::Relay, 1, true });
    QTest::newRow("E then 2: input 1 off")
        << QByteArray("E2") << std::optional<Report>({ Kind::Input, 1, false });
    QTest::newRow("lower case a") << QByteArray("a") << nothing;
    QTest::newRow("0") << QByteArray("0") << nothing;
    QTest::newRow("9") << QByteArray("9") << nothing;
    QTest::newRow("0x40") << QByteArray("\x40") << nothing;
    QTest::newRow("I") << QByteArray("I") << nothing;
    QTest::newRow("unlisted code drops its second byte") << QByteArray("Z3") << nothing;
    QTest::newRow("empty frame") << QByteArray() << nothing;
}

void tst_BoardProtocol::decodeFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(std::optional<Report>, report);
    QCOMPARE(DecodeFrame(frame), report);
}

void tst_BoardProtocol::everyOneAndTwoByteFrame()
{
    // The counters are int because an unsigned char would wrap from 255 back to 0 and the loop
    // would not end.
    for (int code = 0; code < 256; ++code) {
        const QByteArray single(1, char(code));
        QCOMPARE(DecodeFrame(single), expectedFor(uchar(code), 0));
        for (int second = 0; second < 256; ++second) {
            const QByteArray pair { single + char(second) };
            // Runs 65536 times. On failure the message gives both bytes in hex, padded to two
            // places with a space, so '+' followed by 5 reads "2b  5".
            if (!(DecodeFrame(pair) == expectedFor(uchar(code), second)))
                QFAIL(qPrintable(
                    u"frame %1 %2 decoded wrongly"_s.arg(code, 2, 16).arg(second, 2, 16)));
        }
    }
}

QTEST_APPLESS_MAIN(tst_BoardProtocol)
#include "tst_boardprotocol.moc"
