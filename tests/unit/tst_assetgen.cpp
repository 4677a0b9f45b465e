#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// tervane-assetgen as the build runs it: a bad map must stop the build with
// one line naming the file and the line at fault, a good one must give the
// exact bytes of a 4-bit BMP.
class tst_AssetGen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void checksMap_data();
    void checksMap();
    void writesBottomUpPaddedRows();
};

namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

Run runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QString::fromUtf8(TERVANE_ASSETGEN_PATH), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return Run();
    return Run { tool.exitCode(), QString::fromUtf8(tool.readAllStandardError()) };
}

bool writeMap(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

void tst_AssetGen::init()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s));
}

void tst_AssetGen::checksMap_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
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
    QTest::newRow("trailing space")
        << QByteArray("#.- \nyGc\n") << bmp << 1 << u":1: row is 4 characters wide, expected 3"_s;
    QTest::newRow("too many rows") << QByteArray("#.-\nyGc\n...\n") << bmp << 1
                                   << u":3: too many rows: the picture is 2 rows high"_s;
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
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    QFile file(bmpPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    QCOMPARE(bmp.size(), 126);
    QCOMPARE(bmp.left(6), QByteArray("BM\x7E\0\0\0", 6));
    QCOMPARE(bmp.mid(28, 6), QByteArray("\4\0\0\0\0\0", 6)); // 4 bits, BI_RGB
    // Bottom row "yGc" = 11 10 14 first, then top row "#.-" = 0 15 3; each
    // row padded to 4 bytes, the odd last pixel in a high nibble.
    QCOMPARE(bmp.mid(118), QByteArray("\xBA\xE0\0\0\x0F\x30\0\0", 8));
}

QTEST_MAIN(tst_AssetGen)
#include "tst_assetgen.moc"
