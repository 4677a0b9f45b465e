/*
 * Tests the simulator's script parser, option parser and board model by calling them directly,
 * without starting a program or opening a device. Parsed steps and options are turned into one
 * line of text by stepsText and optionsText, so that a table row can state a complete result and a
 * failure shows the difference at once. Rows for bad input compare the exact error text instead.
 * The model tests use fixed seeds and check rules that must hold at each report, such as the size
 * of a temperature step.
 */
#include "boardmodel.h"
#include "options.h"
#include "script.h"

#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace boardsim;

namespace {

// "100:2B 19|250:42|300:vanish": each step's time and bytes (or action), so a table row can spell
// out the whole expected script.
QString stepsText(const std::vector<ScriptStep> &steps)
{
    QStringList parts;
    for (const ScriptStep &step : steps) {
        QStringList bytes;
        // Two digits in capitals for each byte, so 0x0A becomes "0A" whatever case the script
        // used.
        for (const std::uint8_t byte : step.bytes)
            bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        // The bytes are shown only for a step that is neither Vanish nor Return.
        const QString what = step.action == ScriptStep::Action::Vanish ? QStringLiteral("vanish")
            : step.action == ScriptStep::Action::Return                ? QStringLiteral("return")
                                                        : bytes.join(QLatin1Char(' '));
        parts << QString::number(step.atMs) + QLatin1Char(':') + what;
    }
    // No steps give an empty string, which is what rows with an error expect.
    return parts.join(QLatin1Char('|'));
}

QString optionsText(const Options &options)
{
    // Each arg call fills the lowest placeholder still left, so the calls must follow the numbers.
    // The two intervals are the effective ones, after a script has had its influence, and an unset
    // seed or exit time shows as "-" to tell it from 0.
    return QStringLiteral("reply=%1 temp=%2 start=%3 input=%4 answers=%5 seed=%6 exit=%7 quiet=%8 "
                          "link=%9 script=%10 record=%11 help=%12 unreadable=%13")
        .arg(options.replyDelayMs)
        .arg(options.effectiveTempIntervalMs())
        .arg(options.tempStart)
        .arg(options.effectiveInputIntervalMs())
        .arg(int(options.answers()))
        .arg(options.seed ? QString::number(*options.seed) : QStringLiteral("-"))
        .arg(options.exitAfterMs ? QString::number(*options.exitAfterMs) : QStringLiteral("-"))
        .arg(int(options.quiet))
        .arg(QString::fromStdString(options.linkPath), QString::fromStdString(options.scriptPath),
            QString::fromStdString(options.recordPath))
        .arg(int(options.help))
        .arg(options.unreadableForMs);
}

// What parsing no arguments must give. Rows that change a single option repeat these values in
// full, so a changed default has to be updated there too.
const QString defaults = QStringLiteral("reply=20 temp=1000 start=22 input=3000 answers=1 seed=- "
                                        "exit=- quiet=0 link= script= record= help=0 unreadable=0");

} // namespace

class tst_BoardSimCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseScript_data();
    void parseScript();
    void parseOptions_data();
    void parseOptions();
    void answer_data();
    void answer();
    void temperatureDrifts_data();
    void temperatureDrifts();
    void sameSeedRepeatsRun();
    void inputsToggle();
};

void tst_BoardSimCore::parseScript_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("steps");
    // Counts lines from 1, with 0 meaning no error. A row has either an empty error and its steps
    // or an error and no steps, even where valid lines came before the bad one.
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<QString>("error");

    QTest::newRow("hex bytes at a time")
        << QByteArray("at 100 send 2B 19") << u"100:2B 19"_s << 0 << QString();
    QTest::newRow("quoted ascii") << QByteArray("at 250 send \"B\"") << u"250:42"_s << 0
                                  << QString();
    // The second step falls at 100 + 50 = 150, and "after 0" puts the third at the same moment.
    QTest::newRow("after counts from the step above")
        << QByteArray("at 100 send 31\nafter 50 send 32\nafter 0 send 33")
        << u"100:31|150:32|150:33"_s << 0 << QString();
    QTest::newRow("after on the first line counts from zero")
        << QByteArray("after 40 send 33") << u"40:33"_s << 0 << QString();
    // Quoted text adds one byte for each character, so "AB" becomes 41 42 among the hex pairs
    // around it.
    QTest::newRow("hex and quotes mixed")
        << QByteArray("at 0 send 31 \"+\" 16 \"AB\"") << u"0:31 2B 16 41 42"_s << 0 << QString();
    QTest::newRow("lower case hex")
        << QByteArray("at 5 send 2b ff 0a") << u"5:2B FF 0A"_s << 0 << QString();
    // Without the C++ escapes the script line reads at 1 send "\"\\", which is a quote (22) and a
    // backslash (5C).
    QTest::newRow("escaped quote and backslash")
        << QByteArray("at 1 send \"\\\"\\\\\"") << u"1:22 5C"_s << 0 << QString();
    // Only the second hash starts a comment. The first is inside quotes and is sent as 23.
    QTest::newRow("hash inside quotes is a byte")
        << QByteArray("at 1 send \"#\" # a comment") << u"1:23"_s << 0 << QString();
    QTest::newRow("comments and blank lines skipped")
        << QByteArray("# header\n\n   \t\nat 7 send 41 # input 1 on\n") << u"7:41"_s << 0
        << QString();
    QTest::newRow("crlf line ends")
        << QByteArray("at 1 send 31\r\nat 2 send 32\r\n") << u"1:31|2:32"_s << 0 << QString();
    // Equal times are allowed and keep the order of the lines. Only going back in time is an
    // error, as a later row shows.
    QTest::newRow("same time twice")
        << QByteArray("at 10 send 31\nat 10 send 32") << u"10:31|10:32"_s << 0 << QString();
    // The largest accepted time is 2^31 - 1. One more is refused in the row "time beyond range".
    QTest::newRow("largest time") << QByteArray("at 2147483647 send 00") << u"2147483647:00"_s << 0
                                  << QString();
    QTest::newRow("empty script") << QByteArray() << QString() << 0 << QString();
    // Vanish and return move the time on just as send does: 100, then 100 + 250 = 350, and the
    // byte follows at 350 as well.
    QTest::newRow("the device vanishes and returns")
        << QByteArray("at 100 vanish\nafter 250 return\nafter 0 send 31")
        << u"100:vanish|350:return|350:31"_s << 0 << QString();
    QTest::newRow("vanish takes nothing after it") << QByteArray(
        "at 100 vanish 31") << QString() << 1 << u"'vanish' takes nothing after it, got '31'"_s;

    QTest::newRow("unknown keyword on line 2") << QByteArray("at 1 send 31\nsend 31") << QString()
                                               << 2 << u"expected 'at' or 'after', got 'send'"_s;
    QTest::newRow("keyword in capitals")
        << QByteArray("AT 1 send 31") << QString() << 1 << u"expected 'at' or 'after', got 'AT'"_s;
    QTest::newRow("time missing") << QByteArray("after") << QString() << 1
                                  << u"expected a time in ms after 'after'"_s;
    QTest::newRow("negative time")
        << QByteArray("at -5 send 31") << QString() << 1
        << u"'-5' is not a time in ms (a whole number 0 to 2147483647)"_s;
    QTest::newRow("time beyond range")
        << QByteArray("at 2147483648 send 31") << QString() << 1
        << u"'2147483648' is not a time in ms (a whole number 0 to 2147483647)"_s;
    QTest::newRow("time with unit")
        << QByteArray("at 100ms send 31") << QString() << 1
        << u"'100ms' is not a time in ms (a whole number 0 to 2147483647)"_s;
    QTest::newRow("send missing") << QByteArray("at 100") << QString() << 1
                                  << u"expected 'send', 'vanish' or 'return' after the time"_s;
    QTest::newRow("send misspelt")
        << QByteArray("at 100 sned 31") << QString() << 1
        << u"expected 'send', 'vanish' or 'return' after the time, got 'sned'"_s;
    // The comment is removed before the bytes are counted, so nothing is left to send.
    QTest::newRow("no bytes") << QByteArray("at 100 send # nothing") << QString() << 1
                              << u"'send' needs at least one byte"_s;
    QTest::newRow("three hex digits") << QByteArray("at 100 send 2B3") << QString() << 1
                                      << u"'2B3' is not a byte (two hex digits) or quoted text"_s;
    QTest::newRow("one hex digit") << QByteArray("at 100 send 31 5") << QString() << 1
                                   << u"'5' is not a byte (two hex digits) or quoted text"_s;
    QTest::newRow("not hex") << QByteArray("at 100 send ZZ") << QString() << 1
                             << u"'ZZ' is not a byte (two hex digits) or quoted text"_s;
    QTest::newRow("unclosed quote")
        << QByteArray("at 1 send \"B") << QString() << 1 << u"quoted text has no closing \""_s;
    // The backslash has no character after it, so this is reported as a missing closing quote and
    // not as an unknown escape.
    QTest::newRow("backslash at the end")
        << QByteArray("at 1 send \"B\\") << QString() << 1 << u"quoted text has no closing \""_s;
    QTest::newRow("unknown escape")
        << QByteArray("at 1 send \"\\n\"") << QString() << 1
        << u"unknown escape \\n in quoted text (only \\\" and \\\\ are known)"_s;
    QTest::newRow("empty quotes") << QByteArray("at 1 send \"\"") << QString() << 1
                                  << u"empty quoted text \"\" sends nothing"_s;
    QTest::newRow("at before the step above")
        << QByteArray("at 250 send 31\nat 100 send 32") << QString() << 2
        << u"at 100 comes before the step above it (at 250)"_s;
    // Both numbers are valid alone. Only their sum, 2147483648, passes the limit, so the check has
    // to cover the computed time as well as the written one.
    QTest::newRow("after beyond range")
        << QByteArray("at 2147483647 send 31\nafter 1 send 32") << QString() << 2
        << u"the step falls after 2147483647 ms"_s;
    QTest::newRow("blank lines count")
        << QByteArray("# c\n\nat 1 sendx 31") << QString() << 3
        << u"expected 'send', 'vanish' or 'return' after the time, got 'sendx'"_s;
}

void tst_BoardSimCore::parseScript()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, steps);
    QFETCH(int, errorLine);
    QFETCH(QString, error);

    // The view carries its own length and points into text, which must stay alive during the call.
    const ScriptParse parsed
        = boardsim::parseScript(std::string_view(text.constData(), size_t(text.size())));
    // The error is compared first, since its text says more about a failed parse than a difference
    // in line number or steps.
    QCOMPARE(QString::fromStdString(parsed.error), error);
    QCOMPARE(parsed.errorLine, errorLine);
    QCOMPARE(parsed.ok(), error.isEmpty());
    QCOMPARE(stepsText(parsed.steps), steps);
}

void tst_BoardSimCore::parseOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("error");

    QTest::newRow("none: the automatic board") << QStringList() << defaults << QString();
    // A script alone sets both effective intervals to 0 and answers to off, though none of these
    // options was given.
    QTest::newRow("script turns the automatic board off")
        << QStringList { u"--script"_s, u"s.txt"_s }
        << u"reply=20 temp=0 start=22 input=0 answers=0 seed=- exit=- quiet=0 link= script=s.txt record= help=0 unreadable=0"_s
        << QString();
    // With a script, each automatic part comes back only when asked for. The row also mixes the
    // two ways to give a value, as the next argument and after '='.
    QTest::newRow("script with answers and intervals asked for")
        << QStringList { u"--script=-"_s, u"--answer"_s, u"--temp-interval"_s, u"100"_s,
               u"--input-interval=200"_s }
        << u"reply=20 temp=100 start=22 input=200 answers=1 seed=- exit=- quiet=0 link= script=- record= help=0 unreadable=0"_s
        << QString();
    // Takes limits where there are some: 0 for a delay, 255 for the temperature, 2^32 - 1 for the
    // seed and 2^31 - 1 for the exit time. Without a script, answers stays on even with the
    // temperature switched off.
    QTest::newRow("every value") << QStringList { u"--link"_s, u"/tmp/board"_s, u"--reply-delay"_s,
        u"0"_s, u"--temp-interval=0"_s, u"--temp-start"_s, u"255"_s, u"--input-interval"_s, u"7"_s,
        u"--seed"_s, u"4294967295"_s, u"--record"_s, u"r.txt"_s, u"--exit-after"_s, u"2147483647"_s,
        u"--quiet"_s }
                                 << u"reply=0 temp=0 start=255 input=7 answers=1 seed=4294967295 "
                                    u"exit=2147483647 quiet=1 link=/tmp/board "
                                    "script= record=r.txt help=0 unreadable=0"_s
                                 << QString();
    QTest::newRow("short help")
        << QStringList { u"-h"_s }
        << u"reply=20 temp=1000 start=22 input=3000 answers=1 seed=- exit=- quiet=0 link= "
           "script= record= help=1 unreadable=0"_s
        << QString();
    QTest::newRow("a device that returns unreadable at first")
        << QStringList { u"--unreadable-for"_s, u"500"_s }
        << u"reply=20 temp=1000 start=22 input=3000 answers=1 seed=- exit=- quiet=0 link= "
           "script= record= help=0 unreadable=500"_s
        << QString();

    QTest::newRow("unknown option")
        << QStringList { u"--bogus"_s } << QString() << u"unknown option --bogus"_s;
    // The message names the option without its "=1", so it is the same as in the row before.
    QTest::newRow("unknown option with value")
        << QStringList { u"--bogus=1"_s } << QString() << u"unknown option --bogus"_s;
    QTest::newRow("stray argument")
        << QStringList { u"board"_s } << QString() << u"unexpected argument 'board'"_s;
    // The option stands last, so there is no next argument to take as its value.
    QTest::newRow("value missing at the end") << QStringList { u"--quiet"_s, u"--link"_s }
                                              << QString() << u"option --link needs a value"_s;
    QTest::newRow("empty path") << QStringList { u"--record="_s } << QString()
                                << u"option --record needs a non-empty path"_s;
    QTest::newRow("word for a time")
        << QStringList { u"--reply-delay"_s, u"fast"_s } << QString()
        << u"option --reply-delay: 'fast' is not a time in ms (0 to 2147483647)"_s;
    // "-1" is taken as the option's value and refused as a number; it is not treated as an option
    // of its own.
    QTest::newRow("negative interval")
        << QStringList { u"--temp-interval"_s, u"-1"_s } << QString()
        << u"option --temp-interval: '-1' is not a time in ms (0 to 2147483647)"_s;
    QTest::newRow("time beyond range")
        << QStringList { u"--exit-after=2147483648"_s } << QString()
        << u"option --exit-after: '2147483648' is not a time in ms (0 to 2147483647)"_s;
    // The temperature travels as a single byte, so 256 is the first value that does not fit.
    QTest::newRow("temperature beyond a byte") << QStringList { u"--temp-start"_s,
        u"256"_s } << QString() << u"option --temp-start: '256' is not a temperature (0 to 255)"_s;
    QTest::newRow("seed beyond 32 bits")
        << QStringList { u"--seed"_s, u"4294967296"_s } << QString()
        << u"option --seed: '4294967296' is not a seed (0 to 4294967295)"_s;
    QTest::newRow("flag given a value")
        << QStringList { u"--quiet=yes"_s } << QString() << u"option --quiet takes no value"_s;
    // Answering is already on without a script, so the flag is refused there instead of being
    // ignored.
    QTest::newRow("answer without a script") << QStringList { u"--answer"_s } << QString()
                                             << u"option --answer only makes sense with --script"_s;
}

void tst_BoardSimCore::parseOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, options);
    QFETCH(QString, error);

    // Holds the arguments only, with no program name in front: the row without arguments passes an
    // empty list.
    std::vector<std::string> argv;
    for (const QString &argument : arguments)
        argv.push_back(argument.toStdString());
    const OptionsParse parsed = boardsim::parseOptions(argv);
    QCOMPARE(QString::fromStdString(parsed.error), error);
    // The options are compared only after a successful parse. What they hold after an error is
    // left open.
    if (error.isEmpty())
        QCOMPARE(optionsText(parsed.options), options);
}

void tst_BoardSimCore::answer_data()
{
    QTest::addColumn<char>("command");
    // -1 means the board gives no reply, which no byte can equal. Those rows use relay 0, which
    // matches none of the four relays, so all must keep their state.
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("relay");
    QTest::addColumn<bool>("on");

    QTest::newRow("1 switches relay 1 on") << '1' << 0x31 << 1 << true;
    QTest::newRow("2 switches relay 2 on") << '2' << 0x32 << 2 << true;
    QTest::newRow("3 switches relay 3 on") << '3' << 0x33 << 3 << true;
    QTest::newRow("4 switches relay 4 on") << '4' << 0x34 << 4 << true;
    QTest::newRow("5 switches relay 1 off") << '5' << 0x35 << 1 << false;
    QTest::newRow("6 switches relay 2 off") << '6' << 0x36 << 2 << false;
    QTest::newRow("7 switches relay 3 off") << '7' << 0x37 << 3 << false;
    QTest::newRow("8 switches relay 4 off") << '8' << 0x38 << 4 << false;
    QTest::newRow("0 is no command") << '0' << -1 << 0 << false;
    QTest::newRow("9 is no command") << '9' << -1 << 0 << false;
    QTest::newRow("input report is no command") << 'A' << -1 << 0 << false;
    QTest::newRow("temperature code is no command") << '+' << -1 << 0 << false;
    QTest::newRow("nul is no command") << '\0' << -1 << 0 << false;
}

void tst_BoardSimCore::answer()
{
    QFETCH(char, command);
    QFETCH(int, reply);
    QFETCH(int, relay);
    QFETCH(bool, on);

    BoardModel board(1);
    // Start from the opposite state, so the command has something to change.
    for (const char c : { '1', '2', '3', '4' })
        board.answer(std::uint8_t(on ? c + 4 : c));
    const std::optional<std::uint8_t> answered = board.answer(std::uint8_t(command));
    QCOMPARE(answered ? int(*answered) : -1, reply);
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(board.relayOn(n), n == relay ? on : !on);
}

void tst_BoardSimCore::temperatureDrifts_data()
{
    QTest::addColumn<int>("start");
    // Together with high this bounds the whole run, including the way from the start into the
    // range of 18 to 30. A start at 0 may pass through 0 to 17 but must not go above 30.
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    QTest::newRow("inside the range stays inside") << 22 << 18 << 30;
    QTest::newRow("at the top") << 30 << 18 << 30;
    QTest::newRow("cold start walks up") << 0 << 0 << 30;
    QTest::newRow("hot start walks down") << 255 << 18 << 255;
}

void tst_BoardSimCore::temperatureDrifts()
{
    QFETCH(int, start);
    QFETCH(int, low);
    QFETCH(int, high);

    BoardModel board(7, start);
    int previous = start;
    bool reachedRange = false;
    for (int i = 0; i < 2000; ++i) {
        const auto report = board.temperatureReport();
        QCOMPARE(report[0], std::uint8_t('+'));
        const int value = report[1];
        // The first report gives the start value itself, so the drift begins with the second.
        if (i == 0)
            QCOMPARE(value, start);
        // At most one degree between two reports. From 255 it takes at least 225 steps down to 30,
        // well within the 2000 of the loop.
        QVERIFY2(std::abs(value - previous) <= 1,
            qPrintable(QStringLiteral("jump %1 -> %2").arg(previous).arg(value)));
        QVERIFY(value >= low && value <= high);
        // Once a value has been in the range, no later one may leave it.
        if (reachedRange)
            QVERIFY(value >= 18 && value <= 30);
        reachedRange = reachedRange || (value >= 18 && value <= 30);
        previous = value;
    }
    // A board stuck at 255 would pass the checks inside the loop, so the arrival in the range is
    // required separately.
    QVERIFY(reachedRange);
}

void tst_BoardSimCore::sameSeedRepeatsRun()
{
    // Makes a new board for each call and takes 50 temperatures and 50 input reports in turn, so
    // the 100 bytes cover both kinds of report.
    const auto run = [](std::uint32_t seed) {
        BoardModel board(seed);
        QByteArray bytes;
        for (int i = 0; i < 50; ++i) {
            const auto report = board.temperatureReport();
            bytes.append(char(report[1]));
            bytes.append(char(board.toggleRandomInput()));
        }
        return bytes;
    };
    QCOMPARE(run(42), run(42));
    // Shows that the seed has an effect. A board that ignored it would pass the comparison above.
    QVERIFY(run(42) != run(43));
}

void tst_BoardSimCore::inputsToggle()
{
    BoardModel board(3);
    // The test's own record of the inputs, which takes them all to be off on a new board. The
    // first report for each input must therefore be "on".
    bool on[4] = {};
    int seen[4] = {};
    for (int i = 0; i < 200; ++i) {
        const std::uint8_t report = board.toggleRandomInput();
        QVERIFY2((report >= 'A' && report <= 'H'), qPrintable(QString::number(report)));
        // 'A' to 'D' report inputs 1 to 4 on and 'E' to 'H' the same inputs off. 'F' gives 5 % 4 =
        // 1, the index of input 2.
        const int input = (report - 'A') % 4;
        // An input reports "on" only when it was off, and the other way round.
        QCOMPARE(report <= 'D', !on[input]);
        on[input] = !on[input];
        ++seen[input];
        // inputOn counts from 1 while the arrays count from 0. The board's state must already
        // include the change it has just reported.
        QCOMPARE(board.inputOn(input + 1), on[input]);
    }
    // Each of the four inputs must come up at least once in the 200 toggles, so a choice that
    // leaves one out fails.
    for (const int count : seen)
        QVERIFY(count > 0);
}

QTEST_GUILESS_MAIN(tst_BoardSimCore)
#include "tst_boardsimcore.moc"
