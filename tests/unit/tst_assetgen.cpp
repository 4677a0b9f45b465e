/*
 * Runs the asset generator as a child process on small 3x2 text maps and compares what it leaves
 * behind with exact expected text and bytes. The map checks and the BMP test start it through
 * runTool, which keeps the exit code and stderr. The locale test goes through runToolIn, which
 * also sets the environment and collects stdout and the written files, and runs each command twice
 * to compare the two outcomes. Its maps are written once by its data function into m_dir and read
 * by the rows that run later.
 */
#include "support/testlocation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// tervane-assetgen as the build runs it: a bad map must stop the build with
// one line naming the file and the line at fault, a good one must give the
// exact bytes of a 4-bit BMP; what it writes and says is the same in every
// locale, also where none is set at all.
class tst_AssetGen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void checksMap_data();
    void checksMap();
    void writesBottomUpPaddedRows();
    void sameInEveryLocale_data();
    void sameInEveryLocale();

private:
    // A member because sameInEveryLocale_data fills it and the rows use its paths afterwards. As a
    // local of the data function it would delete the maps before the first row ran.
    QTemporaryDir m_dir;
};

namespace {

// The default exit code of -1 stands for a run that gave no result. The rows expect 0 or 1, so
// such a run fails the comparison.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Returns the default Run when the tool can't start, crashes or is still running after 30 seconds.
// A tool still running then is killed as the QProcess goes out of scope.
Run runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(testLocation("TERVANE_ASSETGEN_PATH"), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return Run();
    return Run { tool.exitCode(), QString::fromUtf8(tool.readAllStandardError()) };
}

// Everything a run leaves: its exit code, what it printed and the files it
// was to write, in the order given.
struct Outcome {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    // Has one entry for each path asked for, empty where the file could not be opened, so
    // positions still match the list of paths. It stays an empty list if the run itself failed.
    QList<QByteArray> files;
};

Outcome runToolIn(const QProcessEnvironment &environment, const QStringList &arguments,
    const QStringList &written)
{
    // Removes what an earlier run left at these paths. Without this, a second run that wrote
    // nothing would hand back the first run's files and compare as equal.
    for (const QString &path : written)
        QFile::remove(path);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(testLocation("TERVANE_ASSETGEN_PATH"), arguments);
    Outcome outcome;
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = tool.exitCode();
    outcome.output = tool.readAllStandardOutput();
    outcome.errors = tool.readAllStandardError();
    for (const QString &path : written) {
        QFile file(path);
        outcome.files.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return outcome;
}

// The test's environment without the variables that choose a locale.
QProcessEnvironment withoutLocale()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The names are copied into a list first, so removing variables does not disturb the loop.
    const QStringList names = environment.keys();
    for (const QString &name : names) {
        if (name == u"LANG" || name == u"LANGUAGE" || name.startsWith(u"LC_"))
            environment.remove(name);
    }
    return environment;
}

// Succeeds only if the whole text was accepted. The file is opened without text mode, so "\r\n"
// and control characters reach the disk as given, and it is closed on return, before the tool
// reads it.
bool writeMap(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

void tst_AssetGen::init()
{
    // The pattern matches every message, so any Qt warning during a row fails that row. It is set
    // here because init runs again before each one.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
}

void tst_AssetGen::checksMap_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // Holds the message from the colon after the path onwards. The path itself is known only once
    // checksMap has made its directory, so it is put in front there. Empty means the map is good
    // and stderr must stay silent.
    QTest::addColumn<QString>("error");

    const QStringList bmp = { u"--check"_s };
    const QStringList icon = { u"--check"_s, u"--mask"_s };
    QTest::newRow("good map") << QByteArray("#.-\nyGc\n") << bmp << 0 << QString();
    QTest::newRow("comments and empty lines skipped")
        << QByteArray("; note\n\n#.-\r\nyGc\r\n") << bmp << 0 << QString();
    QTest::newRow("transparent pixel with a mask")
        << QByteArray("_._\nyGc\n") << icon << 0 << QString();
    QTest::newRow("unknown character")
        << QByteArray("#.-\nyzc\n") << bmp << 1 << u":2: unknown character 'z' in column 2"_s;
    QTest::newRow("control character named by its byte") << QByteArray(
        "#.\t\nyGc\n") << bmp << 1 << u":1: unknown character byte 0x09 in column 3"_s;
    QTest::newRow("line numbers count comments") << QByteArray("; a\n; b\n#.-\nyGx\n") << bmp << 1
                                                 << u":4: unknown character 'x' in column 3"_s;
    QTest::newRow("short row") << QByteArray("#.-\nyG\n") << bmp << 1
                               << u":2: row is 2 characters wide, expected 3"_s;
    QTest::newRow("long row") << QByteArray("#.-.\nyGc\n") << bmp << 1
                              << u":1: row is 4 characters wide, expected 3"_s;
    // Spaces at the end are not trimmed: "#.- " counts as four characters against a width of
    // three.
    QTest::newRow("trailing space")
        << QByteArray("#.- \nyGc\n") << bmp << 1 << u":1: row is 4 characters wide, expected 3"_s;
    QTest::newRow("too many rows") << QByteArray("#.-\nyGc\n...\n") << bmp << 1
                                   << u":3: too many rows: the picture is 2 rows high"_s;
    // The line named is the last one in the file, here 2, while the row count leaves out the
    // comment: one row of two was found.
    QTest::newRow("too few rows") << QByteArray("; only one\n#.-\n") << bmp << 1
                                  << u":2: map ends after row 1 of 2"_s;
    QTest::newRow("empty map") << QByteArray() << bmp << 1 << u":1: map ends after row 0 of 2"_s;
    QTest::newRow("transparent pixel without a mask")
        << QByteArray("#_-\nyGc\n") << bmp << 1
        << u":1: transparent pixel '_' in column 2, but this picture has no mask"_s;
}

void tst_AssetGen::checksMap()
{
    QFETCH(QByteArray, map);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mapPath = dir.filePath(u"picture.txt"_s);
    QVERIFY(writeMap(mapPath, map));

    // The size is the same for each row, which is why the expected messages speak of width 3 and
    // height 2.
    const Run run = runTool(options + QStringList { u"--size"_s, u"3x2"_s, mapPath });
    QCOMPARE(run.exitCode, exitCode);
    if (error.isEmpty())
        QCOMPARE(run.errors, QString());
    else
        QCOMPARE(run.errors, u"tervane-assetgen: "_s + mapPath + error + u'\n');
}

void tst_AssetGen::writesBottomUpPaddedRows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mapPath = dir.filePath(u"picture.txt"_s);
    const QString bmpPath = dir.filePath(u"picture.bmp"_s);
    QVERIFY(writeMap(mapPath, "#.-\nyGc\n"));

    const Run run = runTool({ u"--size"_s, u"3x2"_s, u"--bmp"_s, bmpPath, mapPath });
    // Compared before the exit code, so that a failed run shows the tool's own message in the test
    // log.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    QFile file(bmpPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    // 14 bytes of file header, 40 of info header, 16 colours of 4 bytes each and two rows of 4
    // bytes: 14 + 40 + 64 + 8 = 126.
    QCOMPARE(bmp.size(), 126);
    // The file size 126 is 0x7E, stored low byte first after "BM". The length is passed
    // explicitly, as the literal would otherwise end at its first zero byte.
    QCOMPARE(bmp.left(6), QByteArray("BM\x7E\0\0\0", 6));
    QCOMPARE(bmp.mid(28, 6), QByteArray("\4\0\0\0\0\0", 6)); // 4 bits, BI_RGB
    // Bottom row "yGc" = 11 10 14 first, then top row "#.-" = 0 15 3; each
    // row padded to 4 bytes, the odd last pixel in a high nibble.
    QCOMPARE(bmp.mid(118), QByteArray("\xBA\xE0\0\0\x0F\x30\0\0", 8));
}

// Each run once with LANG=C.UTF-8 and once in another locale: the same exit
// code, the same bytes on stdout and stderr, the same files. The names are
// not ASCII, as a run that decoded them by a C locale's encoding would show.
void tst_AssetGen::sameInEveryLocale_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("errors");

    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath(u"Bilder \u00e4\u00df \u65e5\u672c"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString good = folder + u"/sch\u00f6n.txt"_s;
    const QString bad = folder + u"/kaputt \u00e9.txt"_s;
    const QString missing = folder + u"/fehlt \u00fc.txt"_s;
    // Uses the existing map file as if it were a folder, so opening the path fails with a
    // different system error than a name that does not exist.
    const QString notInAFolder = good + u"/\u00fc.txt"_s;
    QVERIFY(writeMap(good, "_.-\nyGc\n"));
    QVERIFY(writeMap(bad, "#.-\nyzc\n"));
    // The order matters: makeIcon takes the .ico from index 0 and the two PNGs from 1 and 2, and
    // runToolIn returns the contents in this same order.
    const QStringList written
        = { folder + u"/\u00e4.ico"_s, folder + u"/\u00e4-16.png"_s, folder + u"/\u00e4-48.png"_s };
    const QStringList size = { u"--size"_s, u"3x2"_s };
    const QStringList makeIcon = size
        + QStringList { u"--mask"_s, u"--ico"_s, written.at(0), u"--png"_s,
              u"16:"_s + written.at(1), u"--png"_s, u"48:"_s + written.at(2), good };

    const struct {
        const char *name;
        QStringList variables;
    } locales[] = {
        // As a container or an ssh session without LANG starts it.
        { "no locale set", {} },
        { "the POSIX locale", { u"LC_ALL=C"_s } },
        { "a language's locale, installed or not", { u"LANG=de_DE.UTF-8"_s } },
        { "a Latin-1 locale, installed or not", { u"LC_ALL=fr_FR.ISO-8859-1"_s } },
        // Debian 12's glibc (2.36) translates its texts by LANGUAGE also in
        // C.UTF-8; Debian 13's (2.41) does not.
        { "a language list for the system's texts", { u"LANG=C.UTF-8"_s, u"LANGUAGE=de:fr"_s } },
    };
    // Five commands for each of the five locales give 25 rows. The expected values do not depend
    // on the locale.
    for (const auto &[name, variables] : locales) {
        QTest::addRow("%s: good map", name)
            << variables << makeIcon << written << 0 << QByteArray();
        QTest::addRow("%s: bad map", name)
            << variables << size + QStringList { u"--check"_s, bad } << QStringList() << 1
            << (u"tervane-assetgen: "_s + bad + u":2: unknown character 'z' in column 2\n"_s)
                   .toUtf8();
        QTest::addRow("%s: missing map", name)
            << variables << size + QStringList { u"--check"_s, missing } << QStringList() << 1
            << (u"tervane-assetgen: "_s + missing + u": cannot read: No such file or directory\n"_s)
                   .toUtf8();
        // The system's text (strerror), not one of Qt's own.
        QTest::addRow("%s: map under a file", name)
            << variables << size + QStringList { u"--check"_s, notInAFolder } << QStringList() << 1
            << (u"tervane-assetgen: "_s + notInAFolder + u": cannot read: Not a directory\n"_s)
                   .toUtf8();
        // The help text itself is not spelled out. The row requires exit code 0 and an empty
        // stderr, and stdout is compared between the two runs only.
        QTest::addRow("%s: help", name)
            << variables << QStringList { u"--help"_s } << QStringList() << 0 << QByteArray();
    }
}

void tst_AssetGen::sameInEveryLocale()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, written);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, errors);

    // The reference run is first held to the row's expected values. Comparing the two runs alone
    // would let a result pass that is wrong in the same way in both.
    QProcessEnvironment reference = withoutLocale();
    reference.insert(u"LANG"_s, u"C.UTF-8"_s);
    const Outcome expected = runToolIn(reference, arguments, written);
    QCOMPARE(expected.exitCode, exitCode);
    QCOMPARE(expected.errors, errors);
    // A file that was not written comes back empty and fails here. Rows that write nothing have an
    // empty list and skip the loop.
    for (const QByteArray &file : expected.files)
        QVERIFY(file.size() > 40);

    QProcessEnvironment environment = withoutLocale();
    for (const QString &variable : locale)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    // Writes to the same paths as the reference run, whose file contents are already held in
    // memory in expected.
    const Outcome got = runToolIn(environment, arguments, written);
    QCOMPARE(got.exitCode, expected.exitCode);
    QCOMPARE(got.errors, expected.errors);
    QCOMPARE(got.output, expected.output);
    QCOMPARE(got.files, expected.files);
}

QTEST_MAIN(tst_AssetGen)
#include "tst_assetgen.moc"
