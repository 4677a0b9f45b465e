/*
 * Tests the CSV text of a board record in both directions: RecordLine turns entries into lines,
 * and RecordReader turns lines back into entries while it keeps the numbers of those it cannot
 * read. The read tests build a ReadBack, which runs the reader to its end in its constructor, and
 * then compare the described entries and the reader's problem text. The last two tests go through
 * RecordOpen to a file on disk. Written times depend on the process's time zone, so init sets TZ
 * before each test and data row, and cleanup removes it.
 */
#include "app/board/recordline.h"
#include "app/board/recordopen.h"
#include "app/board/recordreader.h"
#include "toolkit/exception.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// 2026-12-18T04:10:05.123Z
constexpr qint64 december = 1797567005123;
// 2026-07-01T12:00:00.007Z
constexpr qint64 july = 1782907200007;

// Changing TZ alone is not enough: tzset makes the C library read the variable again.
void useTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The first time member is a fixed 1000, far from any wall time used here, so a line made from the
// wrong one of the two would show in the comparison. The int parameters spare the callers the
// casts to quint8 and qint16.
RecordEntry entry(BoardEvent::Kind kind, int number, int value, short port, qint64 wallMs)
{
    RecordEntry made;
    made.event.kind = kind;
    made.event.number = quint8(number);
    made.event.value = qint16(value);
    made.event.time = { 1000, wallMs };
    made.port = port;
    return made;
}

// "relay 2 1 Com1 at 1797567005123": what an entry read back held.
QString describe(const RecordEntry &read)
{
    // Indexed by the number of the kind, so the order must follow BoardEvent::Kind; a kind added
    // in the middle of the enum needs its word at the same place here.
    static const char *const words[]
        = { "relay", "input", "temperature", "connected", "disconnected", "gone", "returned" };
    return u"%1 %2 %3 Com%4 at %5"_s.arg(QString::fromLatin1(words[int(read.event.kind)]))
        .arg(read.event.number)
        .arg(read.event.value)
        .arg(read.port)
        .arg(read.event.time.wallMs);
}

// A reader over the content, with every entry it read as described.
struct ReadBack {
    // The order of the members matters: they are initialised as declared, and the buffer points at
    // data while the reader is built on the buffer. The buffer is opened only in the body, before
    // the first call of next. The loop ends when next returns false; a line that cannot be read
    // does not end it, as the reader steps over it and goes on.
    explicit ReadBack(const QByteArray &content)
        : data(content)
        , buffer(&data)
        , reader(buffer)
    {
        buffer.open(QIODevice::ReadOnly);
        RecordEntry read;
        while (reader.next(read))
            entries.append(describe(read));
    }

    QByteArray data;
    QBuffer buffer;
    RecordReader reader;
    QStringList entries;
};

} // namespace

class tst_RecordLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void header();
    void lines_data();
    void lines();
    void fieldQuoting_data();
    void fieldQuoting();
    void droppedLine();
    void readBack_data();
    void readBack();
    void unreadableLines_data();
    void unreadableLines();
    void cutOffLastLine();
    void longLineIsStepped();
    void problemsText_data();
    void problemsText();
    void openRecordFromDisk();
    void openMissingRecord();
};

void tst_RecordLine::init()
{
    // Any warning fails the test unless its text contains propagateSizeHints, which the negative
    // lookahead lets through. Qt Test forgets this setting after each test function, so it is made
    // here and not once for the class.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
    // The default zone for the tests that name none, such as droppedLine; lines sets its own over
    // it.
    useTimeZone("Europe/Berlin");
}

void tst_RecordLine::cleanup()
{
    qunsetenv("TZ");
    tzset();
}

void tst_RecordLine::header()
{
    QCOMPARE(RecordLine::Header(), QByteArray("time,port,event,number,value\r\n"));
}

void tst_RecordLine::lines_data()
{
    using Kind = BoardEvent::Kind;
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<RecordEntry>("entry");
    QTest::addColumn<QByteArray>("line");

    // December is 04:10:05.123 in UTC; Berlin's winter offset of one hour makes it
    // 05:10:05.123+01:00. The next row has the summer offset, 12:00 becoming 14:00+02:00, so the
    // offset must be looked up for the moment itself and not for today.
    QTest::newRow("relay on, winter time")
        << QByteArray("Europe/Berlin") << entry(Kind::Relay, 2, 1, 1, december)
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,relay,2,1\r\n");
    QTest::newRow("relay off, summer time")
        << QByteArray("Europe/Berlin") << entry(Kind::Relay, 4, 0, 3, july)
        << QByteArray("2026-07-01T14:00:00.007+02:00,Com3,relay,4,0\r\n");
    // 04:10 less three and a half hours is 00:40. The row covers both the minus sign and the
    // minutes of an offset.
    QTest::newRow("input on, an offset of half an hour behind UTC")
        << QByteArray("America/St_Johns") << entry(Kind::Input, 1, 1, 2, december)
        << QByteArray("2026-12-18T00:40:05.123-03:30,Com2,input,1,1\r\n");
    // UTC is written as +00:00, not as Z, though the reader takes both.
    QTest::newRow("input off, UTC")
        << QByteArray("UTC") << entry(Kind::Input, 3, 0, 4, december)
        << QByteArray("2026-12-18T04:10:05.123+00:00,Com4,input,3,0\r\n");
    QTest::newRow("temperature: no number")
        << QByteArray("Europe/Berlin") << entry(Kind::Temperature, 0, 255, 1, december)
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,temperature,,255\r\n");
    // The entry carries number 2 and value 0, yet both fields stay empty: the port is already in
    // its own field. Reading back fills the number in again from there.
    QTest::newRow("connected") << QByteArray("Europe/Berlin")
                               << entry(Kind::Connected, 2, 0, 2, december)
                               << QByteArray("2026-12-18T05:10:05.123+01:00,Com2,connected,,\r\n");
    QTest::newRow("disconnected") << QByteArray("Europe/Berlin")
                                  << entry(Kind::Disconnected, 2, 0, 2, december)
                                  << QByteArray(
                                         "2026-12-18T05:10:05.123+01:00,Com2,disconnected,,\r\n");
    QTest::newRow("gone") << QByteArray("Europe/Berlin") << entry(Kind::Gone, 1, 0, 1, december)
                          << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,gone,,\r\n");
    QTest::newRow("returned") << QByteArray("Europe/Berlin")
                              << entry(Kind::Returned, 1, 0, 1, december)
                              << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,returned,,\r\n");
    // Port 0 means that no port was connected yet, and its field is left empty instead of saying
    // Com0.
    QTest::newRow("a report before any port: no port")
        << QByteArray("Europe/Berlin") << entry(Kind::Temperature, 0, 7, 0, december)
        << QByteArray("2026-12-18T05:10:05.123+01:00,,temperature,,7\r\n");
    // One millisecond before the epoch must give second 59 and .999. A division that rounds
    // towards zero would give second 0 with a negative rest.
    QTest::newRow("a moment before the epoch")
        << QByteArray("UTC") << entry(Kind::Temperature, 0, 0, 1, -1)
        << QByteArray("1969-12-31T23:59:59.999+00:00,Com1,temperature,,0\r\n");
}

void tst_RecordLine::lines()
{
    QFETCH(QByteArray, zone);
    QFETCH(RecordEntry, entry);
    QFETCH(QByteArray, line);
    useTimeZone(zone);
    QCOMPARE(RecordLine::Line(entry), line);
}

// A field is quoted only if it holds a comma, a quote or a line break character, and a quote
// inside it is doubled. Other bytes, UTF-8 included, pass unchanged.
void tst_RecordLine::fieldQuoting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << QByteArray("Com1") << QByteArray("Com1");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("a comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("a quote doubled")
        << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("a line feed") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
    QTest::newRow("a carriage return") << QByteArray("a\rb") << QByteArray("\"a\rb\"");
    QTest::newRow("UTF-8 as it is") << QByteArray("Temp \xC2\xB0") << QByteArray("Temp \xC2\xB0");
}

void tst_RecordLine::fieldQuoting()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, field);
    QCOMPARE(RecordLine::Field(text), field);
}

// The count of dropped entries stands in the value field, with port and number empty, so the line
// keeps five fields like the others.
void tst_RecordLine::droppedLine()
{
    QCOMPARE(RecordLine::DroppedLine(december, 17),
        QByteArray("2026-12-18T05:10:05.123+01:00,,dropped,,17\r\n"));
}

void tst_RecordLine::readBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("entries");
    // For a port event the number field is empty and the port's number is read back in its place,
    // hence "connected 1 0 Com1". A temperature has no number and reads back as 0.
    QTest::newRow("the writer's lines")
        << QByteArray("time,port,event,number,value\r\n"
                      "2026-12-18T05:10:05.123+01:00,Com1,connected,,\r\n"
                      "2026-12-18T05:10:05.124+01:00,Com1,relay,2,1\r\n"
                      "2026-12-18T05:10:05.125+01:00,Com1,input,4,0\r\n"
                      "2026-12-18T05:10:05.126+01:00,Com1,temperature,,25\r\n"
                      "2026-12-18T05:10:05.127+01:00,Com1,gone,,\r\n")
        << QStringList { u"connected 1 0 Com1 at 1797567005123"_s,
               u"relay 2 1 Com1 at 1797567005124"_s, u"input 4 0 Com1 at 1797567005125"_s,
               u"temperature 0 25 Com1 at 1797567005126"_s, u"gone 1 0 Com1 at 1797567005127"_s };
    // A bare line feed ends a line as well as CRLF does, and a file may start with an entry
    // straight away.
    QTest::newRow("line feeds alone, no header")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com2,returned,,\n"
                      "2026-12-18T05:10:05.123+01:00,Com2,disconnected,,\n")
        << QStringList { u"returned 2 0 Com2 at 1797567005123"_s,
               u"disconnected 2 0 Com2 at 1797567005123"_s };
    QTest::newRow("every field quoted, as a spreadsheet saves it")
        << QByteArray("\"time\",\"port\",\"event\",\"number\",\"value\"\r\n"
                      "\"2026-12-18T05:10:05.123+01:00\",\"Com1\",\"relay\",\"3\",\"0\"\r\n")
        << QStringList { u"relay 3 0 Com1 at 1797567005123"_s };
    // The mark's three bytes belong to the first line; if they were not stepped over, the header
    // would not be recognised and would count as a bad line.
    QTest::newRow("a byte-order mark before the header")
        << QByteArray("\xEF\xBB\xBFtime,port,event,number,value\r\n"
                      "2026-12-18T04:10:05.123Z,Com1,temperature,,3\r\n")
        << QStringList { u"temperature 0 3 Com1 at 1797567005123"_s };
    // The fraction is read as decimal places, so .1 is 100 ms, and digits after the third are cut:
    // .123456 gives 123. An offset may lack its colon, and -00:00 is taken as UTC.
    QTest::newRow("other forms of the time")
        << QByteArray("2026-12-18T04:10:05Z,Com1,temperature,,1\r\n"
                      "2026-12-18T05:10:05.1+0100,Com1,temperature,,2\r\n"
                      "2026-12-18T04:10:05.123456-00:00,Com1,temperature,,3\r\n")
        << QStringList { u"temperature 0 1 Com1 at 1797567005000"_s,
               u"temperature 0 2 Com1 at 1797567005100"_s,
               u"temperature 0 3 Com1 at 1797567005123"_s };
    // Both kinds of line are known and skipped without becoming entries or bad lines. A header in
    // the middle can come from two records joined into one.
    QTest::newRow("a dropped count and a second header are no entries")
        << QByteArray("time,port,event,number,value\r\n"
                      "2026-12-18T05:10:05.123+01:00,,dropped,,17\r\n"
                      "time,port,event,number,value\r\n"
                      "2026-12-18T05:10:05.124+01:00,Com1,input,1,1\r\n")
        << QStringList { u"input 1 1 Com1 at 1797567005124"_s };
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void tst_RecordLine::readBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, entries);
    ReadBack back(content);
    const RecordReader *reader = &back.reader;
    QCOMPARE(back.entries, entries);
    // A row passes only if nothing was reported either. For cutOffLine, 0 means that no line was
    // cut off, since lines are counted from 1.
    QCOMPARE(reader->badLineCount(), 0);
    QCOMPARE(reader->cutOffLine(), 0);
    QCOMPARE(reader->problems(u"/r.csv"_s), QString());
}

void tst_RecordLine::unreadableLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not CSV at all") << QByteArray("hello\r\n");
    QTest::newRow("an empty line") << QByteArray("\r\n");
    QTest::newRow("one field short")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,relay,2\r\n");
    // The trailing comma opens a sixth field; though empty, it is enough to refuse the line.
    QTest::newRow("one field more")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,relay,2,1,\r\n");
    QTest::newRow("an unknown event")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,humidity,,40\r\n");
    QTest::newRow("relay 5") << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,relay,5,1\r\n");
    QTest::newRow("relay value 2")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,relay,1,2\r\n");
    QTest::newRow("temperature 256")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,temperature,,256\r\n");
    QTest::newRow("temperature below zero")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Com1,temperature,,-1\r\n");
    QTest::newRow("Com5") << QByteArray("2026-12-18T05:10:05.123+01:00,Com5,relay,1,1\r\n");
    QTest::newRow("a port event with no port")
        << QByteArray("2026-12-18T05:10:05.123+01:00,,connected,,\r\n");
    // Without an offset the text does not name one moment, so it is refused and not taken as local
    // time.
    QTest::newRow("no offset") << QByteArray("2026-12-18T05:10:05.123,Com1,relay,1,1\r\n");
    QTest::newRow("the 31st of November")
        << QByteArray("2026-11-31T05:10:05.123+01:00,Com1,relay,1,1\r\n");
    QTest::newRow("hour 24") << QByteArray("2026-12-18T24:10:05.123+01:00,Com1,relay,1,1\r\n");
    // An unclosed quote spoils its own line only. If the field ran on past the line end, it would
    // swallow the good line after it, which unreadableLines expects to be read.
    QTest::newRow("an open quote")
        << QByteArray("\"2026-12-18T05:10:05.123+01:00,Com1,relay,1,1\r\n");
    QTest::newRow("a quote inside a field")
        << QByteArray("2026-12-18T05:10:05.123+01:00,Co\"m1,relay,1,1\r\n");
}

void tst_RecordLine::unreadableLines()
{
    QFETCH(QByteArray, line);
    // The tested line is third, after the header and a good line, and another good line follows.
    // So the one check shows three things: the reader keeps what came before, goes on afterwards,
    // and counts the right number.
    const QByteArray content = "time,port,event,number,value\r\n"
                               "2026-12-18T05:10:05.123+01:00,Com1,relay,1,1\r\n"
        + line + "2026-12-18T05:10:05.124+01:00,Com1,relay,1,0\r\n";
    ReadBack back(content);
    const RecordReader *reader = &back.reader;
    QCOMPARE(back.entries,
        QStringList(
            { u"relay 1 1 Com1 at 1797567005123"_s, u"relay 1 0 Com1 at 1797567005124"_s }));
    QCOMPARE(reader->badLines(), QList<qint64>({ 3 }));
    QCOMPARE(reader->problems(u"/tmp/r.csv"_s), u"Line 3 of /tmp/r.csv cannot be read"_s);
}

void tst_RecordLine::cutOffLastLine()
{
    // The last line ends in ",,2" without a line end. As text it would be a valid temperature of
    // 2, but it may be the start of 25, so it must not become an entry. It is reported as cut off
    // and not counted as a bad line.
    const QByteArray content = "time,port,event,number,value\r\n"
                               "2026-12-18T05:10:05.123+01:00,Com1,temperature,,25\r\n"
                               "2026-12-18T05:10:05.124+01:00,Com1,temperature,,2";
    ReadBack back(content);
    const RecordReader *reader = &back.reader;
    QCOMPARE(back.entries, QStringList({ u"temperature 0 25 Com1 at 1797567005123"_s }));
    QCOMPARE(reader->cutOffLine(), 3);
    QCOMPARE(reader->badLineCount(), 0);
    QCOMPARE(reader->problems(u"/tmp/r.csv"_s), u"Line 3 of /tmp/r.csv, the last, is cut off"_s);
}

void tst_RecordLine::longLineIsStepped()
{
    // The 100000 bytes must count as one bad line. A reader that took them in pieces and counted
    // each would give more than 3 lines read, and a wrong number for the bad one.
    const QByteArray content = "2026-12-18T05:10:05.123+01:00,Com1,relay,1,1\r\n"
        + QByteArray(100000, 'x') + "\r\n2026-12-18T05:10:05.124+01:00,Com1,relay,1,0\r\n";
    ReadBack back(content);
    const RecordReader *reader = &back.reader;
    QCOMPARE(back.entries,
        QStringList(
            { u"relay 1 1 Com1 at 1797567005123"_s, u"relay 1 0 Com1 at 1797567005124"_s }));
    QCOMPARE(reader->badLines(), QList<qint64>({ 2 }));
    QCOMPARE(reader->linesRead(), 3);
}

void tst_RecordLine::problemsText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problems");
    const QByteArray good = "2026-12-18T05:10:05.123+01:00,Com1,relay,1,1\r\n";
    QTest::newRow("two lines") << QByteArray(good + "x\r\n" + good + "y\r\n")
                               << u"Lines 2 and 4 of /r%1.csv cannot be read"_s;
    // The lines are bad, good, bad, bad and a good line cut to 20 bytes, which gives 1, 3 and 4 as
    // unreadable and 5 as cut off.
    QTest::newRow("three lines and a cut-off one")
        << QByteArray("a\r\n" + good + "b\r\nc\r\n" + good.left(20))
        << u"Lines 1, 3 and 4 of /r%1.csv cannot be read; line 5, the last, is cut off"_s;
    QByteArray many;
    // Twelve bad lines: the first ten are listed by number and the remaining two only counted,
    // which keeps the text short for a badly damaged file.
    for (int i = 0; i < 12; ++i)
        many += "bad\r\n";
    QTest::newRow("more than ten lines")
        << many << u"Lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more of /r%1.csv cannot be read"_s;
}

void tst_RecordLine::problemsText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problems);
    ReadBack back(content);
    const RecordReader *reader = &back.reader;
    // The path's own "%1" stays as it is.
    QCOMPARE(reader->problems(u"/r%1.csv"_s), problems);
}

void tst_RecordLine::openRecordFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"board.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("time,port,event,number,value\r\n"
               "2026-12-18T05:10:05.123+01:00,Com1,relay,1,1\r\n"
               "broken\r\n"
               "2026-12-18T05:10:05.124+01:00,Com1,relay,1,0\r\n"
               "2026-12-18T05:10:05.125+01:00,Com1,rel");
    // Closed before the reading, so that QFile's buffered bytes are on disk when RecordOpen opens
    // the path by itself.
    file.close();
    QStringList added;
    // The entries go out through the callback one by one; the result holds only their count and
    // the text of the problems. A record with bad lines is still opened: they end up in the text
    // and are not thrown as an exception.
    const RecordOpen::Result result = RecordOpen::Read(
        path, [&added](const RecordEntry &entry) { added.append(describe(entry)); });
    QCOMPARE(added,
        QStringList(
            { u"relay 1 1 Com1 at 1797567005123"_s, u"relay 1 0 Com1 at 1797567005124"_s }));
    QCOMPARE(result.entries, 2);
    QCOMPARE(
        result.problems, u"Line 3 of %1 cannot be read; line 5, the last, is cut off"_s.arg(path));
}

void tst_RecordLine::openMissingRecord()
{
    // Stays empty if nothing is thrown, and the comparison then fails.
    QString failure;
    try {
        RecordOpen::Read(u"/nonexistent/board.csv"_s, [](const RecordEntry &) {});
    } catch (const Exception &error) {
        failure = error.message();
    }
    QCOMPARE(
        failure, u"Cannot open the record /nonexistent/board.csv: No such file or directory"_s);
}

QTEST_GUILESS_MAIN(tst_RecordLine)
#include "tst_recordline.moc"
