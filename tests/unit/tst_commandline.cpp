/*
 * Checks what CommandLine makes of the arguments, both in its fields and in what it prints.
 * answerTo() gives answer() two temporary files in place of the standard streams, reads them back
 * and keeps the exit code, so the tables can compare output to the letter. A code of -1 in these
 * tables means that answer() gave none and the panel goes on to run.
 */
#include "app/commandline.h"

#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// What answer() printed on each stream, and the exit code it gave.
struct Answer {
    QString out;
    QString err;
    // Stands for an empty result of answer(); the real codes in the tables are 0 and 1.
    int code = -1;
};

// Takes over the file: it is closed here, which also deletes it, as tmpfile() promises, so the
// caller must not use it again.
QString readBack(std::FILE *file)
{
    // Writing left the position at the end. C also demands a repositioning between writing to a
    // stream and reading from it.
    std::rewind(file);
    QByteArray text;
    char chunk[1024];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, qsizetype(n));
    std::fclose(file);
    // Decoded in one go after the loop, because a character of several UTF-8 bytes may be split
    // between two chunks of 1024.
    return QString::fromUtf8(text);
}

Answer answerTo(const QStringList &arguments)
{
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    Answer answer;
    answer.code = CommandLine::parse(arguments).answer(out, err).value_or(-1);
    answer.out = readBack(out);
    answer.err = readBack(err);
    return answer;
}

} // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any warning fails the test, whatever its text; set before each test function because QTest
    // drops the pattern after it.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
    void recordPath_data();
    void recordPath();
    void answers_data();
    void answers();
};

void tst_CommandLine::recordPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("nothing") << QStringList() << QString();
    QTest::newRow("--record FILE")
        << QStringList { u"--record"_s, u"board.csv"_s } << u"board.csv"_s;
    // The path is whatever follows the equals sign, space included.
    QTest::newRow("--record=FILE")
        << QStringList { u"--record=/tmp/b c.csv"_s } << u"/tmp/b c.csv"_s;
    // The word after --record is taken as the file without a look at its form, so no help is asked
    // for here.
    QTest::newRow("a file named like an option")
        << QStringList { u"--record"_s, u"--help"_s } << u"--help"_s;
    QTest::newRow("the last one counts")
        << QStringList { u"--record"_s, u"a.csv"_s, u"--record"_s, u"b.csv"_s } << u"b.csv"_s;
}

void tst_CommandLine::recordPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    const CommandLine parsed = CommandLine::parse(arguments);
    QCOMPARE(parsed.recordPath, path);
    // A path that was read correctly must also leave nothing behind as unknown and raise no error.
    QCOMPARE(parsed.unknown, QStringList());
    QCOMPARE(parsed.error, QString());
}

void tst_CommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Compared character by character, so a change to the help text has to be made here too.
    // Neighbouring literals are joined: the line about "every change of the" ends at its \n, not
    // at the end of the source line.
    const QString usage = u"Usage: tervane-panel [--record FILE]\n"
                          u"Control panel for a Tervane relay board on a serial port.\n"
                          u"\n"
                          u"  --record FILE  record every report of the board and every change "
                          u"of the\n"
                          u"                 port to FILE, as CSV; an existing record is "
                          u"appended to\n"
                          u"  --help         show this help and end\n"
                          u"  --version      show the version and end\n"_s;
    QTest::newRow("nothing: the panel runs") << QStringList() << -1 << QString() << QString();
    QTest::newRow("a record: the panel runs")
        << QStringList { u"--record"_s, u"b.csv"_s } << -1 << QString() << QString();
    QTest::newRow("--help") << QStringList { u"--help"_s } << 0 << usage << QString();
    QTest::newRow("-h") << QStringList { u"-h"_s } << 0 << usage << QString();
    // TERVANE_VERSION has to be a string literal, since the compiler joins it with its neighbours
    // into one UTF-16 literal.
    QTest::newRow("--version") << QStringList { u"--version"_s } << 0
                               << u"tervane-panel " TERVANE_VERSION "\n"_s << QString();
    // An unknown argument is a notice on the error stream, not a reason to end: the code stays -1.
    QTest::newRow("an unknown argument, named and left aside")
        << QStringList { u"--colour"_s } << -1 << QString()
        << u"tervane-panel: unknown argument \"--colour\" left aside\n"_s;
    // The value "windows" is not tied to "-style", so both words are named, each on its own line,
    // while --record and its file after them are still understood.
    QTest::newRow("Qt's own options are no options of the panel")
        << QStringList { u"-style"_s, u"windows"_s, u"--record"_s, u"b.csv"_s } << -1 << QString()
        << u"tervane-panel: unknown argument \"-style\" left aside\n"
           u"tervane-panel: unknown argument \"windows\" left aside\n"_s;
    QTest::newRow("--record without its file")
        << QStringList { u"--record"_s } << 1 << QString()
        << u"tervane-panel: --record needs the file to record to: --record FILE\n"_s;
    // An empty name after the equals sign counts as a missing one: same message and same code 1 as
    // in the row before.
    QTest::newRow("--record= without its file")
        << QStringList { u"--record="_s } << 1 << QString()
        << u"tervane-panel: --record needs the file to record to: --record FILE\n"_s;
}

void tst_CommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Answer answer = answerTo(arguments);
    QCOMPARE(answer.code, code);
    QCOMPARE(answer.out, out);
    QCOMPARE(answer.err, err);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
