/*
 * Tests PortsConfig, which reads and writes ports.conf, through its static functions: the default
 * path, the parsing with its problem texts, the adding of one entry to existing text, and the
 * reading and storing of real files. The text cases go from a _data table straight into parse or
 * withEntry and touch no disk. The disk cases work in a QTemporaryDir of their own and look at the
 * outcome with the small helpers at the top, so none depends on what another left behind. A store
 * answers an empty string when it succeeds and a reason when it does not; a read answers an object
 * that carries its problems with it.
 */
#include "app/serial/portsconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The marker for a failed open keeps a missing file from passing as an empty one in a comparison.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening with WriteOnly empties a file that is already there. A short write counts as a failure,
// so a test does not go on with half of its content.
bool write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The mask drops the file type bits that st_mode also holds, so the result can be compared with a
// plain 0640. A failed stat gives 0.
mode_t modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Two different numbers for one path, before and after a store, show that the file was replaced
// and not rewritten in place. A failed stat gives 0, which would also differ, so the caller checks
// the content first.
ino_t inodeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

const QByteArray board("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5AAA-if00-port0");

} // namespace

class tst_PortsConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultPath_data();
    void defaultPath();
    void problems_data();
    void problems();
    void withEntry_data();
    void withEntry();
    void storeKeepsTheUsersLinesAndReplacesTheFileWhole();
    void storeMakesTheFileAndItsFolder();
    void storeThatCannotWriteSaysWhy_data();
    void storeThatCannotWriteSaysWhy();
    void readFailures_data();
    void readFailures();
};

void tst_PortsConfig::defaultPath_data()
{
    QTest::addColumn<QByteArray>("configHome"); // "<unset>" for no variable at all
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/srv/cfg") << u"/srv/cfg/tervane/ports.conf"_s;
    QTest::newRow("unset: ~/.config")
        << QByteArray("<unset>") << home + u"/.config/tervane/ports.conf"_s;
    // An empty variable and a relative one lead to the same path as no variable at all: only an
    // absolute value is used.
    QTest::newRow("empty: ~/.config") << QByteArray() << home + u"/.config/tervane/ports.conf"_s;
    QTest::newRow("a relative value is ignored")
        << QByteArray("cfg") << home + u"/.config/tervane/ports.conf"_s;
}

void tst_PortsConfig::defaultPath()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // An unset variable and an empty one are two different states of the environment, so "<unset>"
    // needs a branch of its own; qputenv with an empty value would only cover the other row.
    if (configHome == "<unset>")
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    const QString path = PortsConfig::defaultPath();
    qputenv("XDG_CONFIG_HOME", saved);
    // Compared last because a failing QCOMPARE returns from the function at once, which would
    // leave the row's value in the environment for the tests that follow.
    QCOMPARE(path, expected);
}

void tst_PortsConfig::problems_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QByteArray>("com1"); // what Com1 is given
    QTest::newRow("an empty file") << QByteArray() << QStringList() << QByteArray();
    QTest::newRow("comments, blanks and a good line")
        << QByteArray("# boards\n; more\n\n[Ports]\nCom1=/dev/ttyACM0\n") << QStringList()
        << QByteArray("/dev/ttyACM0");
    // Group names are case-sensitive. The header alone is reported: the Com1 line below it is left
    // out without a second problem, and Com1 stays empty.
    QTest::newRow("a group the panel does not know, with Com1 in it")
        << QByteArray("[ports]\nCom1=/dev/ttyACM0\n")
        << QStringList { u"line 1: the group \"ports\" is not known (the panel reads only "
                         u"[Ports]); its lines are left out"_s }
        << QByteArray();
    QTest::newRow("an unknown key")
        << QByteArray("[Ports]\nCom5=/dev/ttyACM0\n")
        << QStringList { u"line 2: \"Com5\" is not a key of [Ports] (the keys are Com1 to Com4); "
                         u"it is left out"_s }
        << QByteArray();
    // The blanks after the equals sign are trimmed first, so two spaces count as no device.
    QTest::newRow("an empty value")
        << QByteArray("[Ports]\nCom1=  \n")
        << QStringList { u"line 2: Com1 is given no device; it is left out"_s } << QByteArray();
    QTest::newRow("a relative path")
        << QByteArray("[Ports]\nCom1=ttyUSB0\n")
        << QStringList { u"line 2: Com1=ttyUSB0 is not an absolute path to a device; it is left "
                         u"out"_s }
        << QByteArray();
    // Each bad line is reported under its own number, in file order. "[Ports" lacks its closing
    // bracket and opens no group; the second line lacks an equals sign, so it is reported for its
    // form and not for standing before [Ports].
    QTest::newRow("neither a group nor an assignment")
        << QByteArray("[Ports\nCom1 /dev/ttyUSB0\n")
        << QStringList { u"line 1: \"[Ports\" is neither a [group] nor a key=value line; it is "
                         u"left out"_s,
               u"line 2: \"Com1 /dev/ttyUSB0\" is neither a [group] nor a key=value line; it is "
               u"left out"_s }
        << QByteArray();
    QTest::newRow("a key before any group")
        << QByteArray("Com1=/dev/ttyUSB0\n")
        << QStringList { u"line 1: \"Com1=/dev/ttyUSB0\" stands before [Ports]; it is left out"_s }
        << QByteArray();
    // The problem names both lines, the one left out (3) and the one that counts (2), and Com1
    // keeps ttyACM0.
    QTest::newRow("a port given twice: the first counts")
        << QByteArray("[Ports]\nCom1=/dev/ttyACM0\nCom1=/dev/ttyACM1\n")
        << QStringList { u"line 3: Com1 is already given on line 2; this line is left out"_s }
        << QByteArray("/dev/ttyACM0");
    // The literal is split after \x7f because the E of ELF is a hex digit and would be taken into
    // the escape. The length 10 is given by hand (4 + 3 + 3 bytes), since a plain C string would
    // end at the first zero byte. The zero bytes must also come through in the problem text.
    QTest::newRow("binary garbage")
        << QByteArray("\x7f"
                      "ELF\x02\x01\x01\0\0\0",
               10)
        << QStringList { u"line 1: \"\x7f"
                         u"ELF\x02\x01\x01\0\0\0\" is neither a [group] nor "
                         u"a key=value line; it is left out"_s }
        << QByteArray();
}

void tst_PortsConfig::problems()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, problems);
    QFETCH(QByteArray, com1);
    const PortsConfig config = PortsConfig::parse(contents);
    QCOMPARE(config.problems(), problems);
    // Ports are counted from 1, so entry(1) is Com1. A line that is left out must leave the device
    // empty, which is why most rows expect no bytes here.
    QCOMPARE(config.entry(1).device, com1);
}

void tst_PortsConfig::withEntry_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no file yet") << QByteArray() << 1
                                 << QByteArray("[Ports]\nCom1=/dev/serial/by-id/usb-A\n");
    // The new line goes right below the last assignment of the group, not at the end of the file.
    // The blank line and the comments after it stay together, and the commented-out Com3 does not
    // count as a line of the group.
    QTest::newRow("after the last line of [Ports], before the comments that follow")
        << QByteArray("# my boards\n[Ports]\nCom1=/dev/ttyACM0\n\n# the spare one\n;Com3=x\n") << 2
        << QByteArray("# my boards\n[Ports]\nCom1=/dev/ttyACM0\nCom2=/dev/serial/by-id/usb-A\n\n"
                      "# the spare one\n;Com3=x\n");
    // "key=value" has no line end, so one is added before [Ports]; without it the header would be
    // glued to the value.
    QTest::newRow("a file of other groups gets [Ports] at its end")
        << QByteArray("[Other]\nkey=value") << 3
        << QByteArray("[Other]\nkey=value\n[Ports]\nCom3=/dev/serial/by-id/usb-A\n");
    // The lines already there keep their CRLF byte for byte, while the added one ends in a bare
    // line feed.
    QTest::newRow("[Ports] before another group")
        << QByteArray("[Ports]\r\nCom1=/dev/ttyACM0\r\n[Other]\r\nx=1\r\n") << 4
        << QByteArray("[Ports]\r\nCom1=/dev/ttyACM0\r\nCom4=/dev/serial/by-id/usb-A\n[Other]\r\n"
                      "x=1\r\n");
    // Com1 is there but empty: the old line is kept and a second one is added below it, so
    // existing text is not edited even for the same port.
    QTest::newRow("a last line without its line end") << QByteArray(
        "[Ports]\nCom1=") << 1 << QByteArray("[Ports]\nCom1=\nCom1=/dev/serial/by-id/usb-A\n");
}

void tst_PortsConfig::withEntry()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, port);
    QFETCH(QByteArray, expected);
    QCOMPARE(PortsConfig::withEntry(contents, port, "/dev/serial/by-id/usb-A"), expected);
}

void tst_PortsConfig::storeKeepsTheUsersLinesAndReplacesTheFileWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ports.conf"_s);
    // The blanks around Com4's value and the comment that looks like an entry are there to show
    // that store keeps bytes it has no need to touch.
    const QByteArray users(
        "# Lab bench.\n[Ports]\nCom4 = /dev/ttyACM0 \n\n; old: Com2=/dev/ttyS1\n");
    QVERIFY(write(path, users));
    // 0640 differs from what a new file usually gets under a common umask, so the later check can
    // tell kept permissions from default ones.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    const ino_t before = inodeOf(path);

    QCOMPARE(PortsConfig::store(path, 1, board), QString());

    QCOMPARE(contentsOf(path),
        QByteArray("# Lab bench.\n[Ports]\nCom4 = /dev/ttyACM0 \nCom1=") + board
            + "\n\n; old: Com2=/dev/ttyS1\n");
    // A new file took the old one's place, with its permissions: a reader
    // sees the old file or the new one, never half of one.
    QVERIFY(inodeOf(path) != before);
    QCOMPARE(modeOf(path), mode_t(0640));
    // Hidden files are listed as well, so that a temporary file left over from the replacing would
    // be noticed.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"ports.conf"_s });
    QCOMPARE(PortsConfig::read(path).entry(1).device, board);
    // The file still holds "Com4 = /dev/ttyACM0 " with its blanks; the reading trims them.
    QCOMPARE(PortsConfig::read(path).entry(4).device, QByteArray("/dev/ttyACM0"));
}

void tst_PortsConfig::storeMakesTheFileAndItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two folder levels are missing here, config and tervane, and store has to make both.
    const QString path = dir.filePath(u"config/tervane/ports.conf"_s);
    QCOMPARE(PortsConfig::store(path, 2, board), QString());
    QCOMPARE(contentsOf(path), QByteArray("[Ports]\nCom2=") + board + '\n');
}

void tst_PortsConfig::storeThatCannotWriteSaysWhy_data()
{
    QTest::addColumn<QString>("path"); // <dir> is a fresh folder
    QTest::addColumn<QString>("problem");
    // "file" is a regular file, so no folder can be made below it.
    QTest::newRow("a file where the folder should be")
        << u"<dir>/file/tervane/ports.conf"_s << u"its folder could not be made"_s;
    // Not even root may make a file there.
    QTest::newRow("a folder where no file can be made")
        << u"/proc/self/ports.conf"_s << u"it could not be written: "_s;
    QTest::newRow("a folder in the file's place")
        << u"<dir>/ports.conf"_s << u"it is not a regular file"_s;
}

void tst_PortsConfig::storeThatCannotWriteSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both obstacles are set up for every row, though a row runs into one of them at most; the
    // /proc row needs neither.
    QVERIFY(write(dir.filePath(u"file"_s), "not a folder\n"));
    QVERIFY(QDir(dir.path()).mkdir(u"ports.conf"_s));
    path.replace(u"<dir>"_s, dir.path());
    const QString said = PortsConfig::store(path, 1, board);
    // Only the start is compared, because the system's own reason may follow and its wording is
    // not fixed here.
    QVERIFY2(said.startsWith(problem), qPrintable(said));
    // The system's reason follows.
    if (problem.endsWith(u": "_s))
        QVERIFY2(said.size() > problem.size(), qPrintable(said));
}

void tst_PortsConfig::readFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("no file: nothing to say") << u"missing"_s << QStringList();
    QTest::newRow("a folder") << u"folder"_s << QStringList { u"it is not a regular file"_s };
    // The link is followed to what it points at. /dev/zero never ends, so a read that did not
    // check the file type first would not come to an end either.
    QTest::newRow("a link to a device")
        << u"device"_s << QStringList { u"it is not a regular file"_s };
    QTest::newRow("too large") << u"large"_s << QStringList { u"it is larger than 64 KiB"_s };
}

void tst_PortsConfig::readFailures()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, problems);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ports.conf"_s);
    if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(u"ports.conf"_s));
    if (kind == u"device")
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    // The content is 26 + 65536 bytes, just over the limit, and begins with a good Com1 line. Com1
    // must still come out empty: a file that is too large is refused as a whole, not read up to
    // the limit.
    if (kind == u"large")
        QVERIFY(write(path, "[Ports]\nCom1=/dev/ttyACM0\n" + QByteArray(64 * 1024, '#')));
    const PortsConfig config = PortsConfig::read(path);
    QCOMPARE(config.problems(), problems);
    QCOMPARE(config.entry(1).device, QByteArray());
}

QTEST_GUILESS_MAIN(tst_PortsConfig)
#include "tst_portsconfig.moc"
