/*
 * Checks ResolveDevice and LinksOnTheWay against real files and a real pseudo-terminal. Before
 * each row init() builds a fresh temporary folder of links, and cleanup() takes it down
 * afterwards. The tables are filled before those paths exist, so they hold placeholders for the
 * folder and the terminal, which inDir() replaces when the row runs.
 */
#include "app/serial/portdevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What a device name stands for: the kind of device it leads to, decided
// once when it is resolved, and the way through its links.
class tst_PortDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void kind_data();
    void kind();
    void linksOnTheWay_data();
    void linksOnTheWay();
    void aLinkToItselfEndsAtTheKernelsLimit();

private:
    // "<dir>" in a text made the test's folder.
    QString inDir(QString text) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // The master side stays open for the whole row, since the path in m_pty is valid only as long
    // as it does. The value -1 means that none is open.
    int m_master = -1;
    QString m_pty;
};

void tst_PortDevice::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(m_master >= 0);
    // The other side of the pair can be opened only after both of these calls.
    QVERIFY(::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0);
    m_pty = QFile::decodeName(::ptsname(m_master));
    QVERIFY(QFile::link(m_pty, m_dir->filePath(u"com1"_s)));
    // Gives a way of two links: bench leads to com1, and com1 to the pseudo-terminal.
    QVERIFY(QFile::link(m_dir->filePath(u"com1"_s), m_dir->filePath(u"bench"_s)));
    // The name "unplugged" is never created; a symbolic link can be made without its target.
    QVERIFY(QFile::link(m_dir->filePath(u"unplugged"_s), m_dir->filePath(u"gone"_s)));
    QFile file(m_dir->filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The link stores just "file", which has a meaning only in the link's own folder, not in the
    // working directory of the test.
    QVERIFY(QFile::link(u"file"_s, m_dir->filePath(u"relative"_s)));
    QVERIFY(QFile::link(m_dir->filePath(u"relative"_s), m_dir->filePath(u"chain"_s)));
}

void tst_PortDevice::cleanup()
{
    if (m_master >= 0)
        ::close(m_master);
    // Marks the descriptor as closed, so that a later cleanup() cannot close a number that may
    // belong to another file by then.
    m_master = -1;
    m_dir.reset();
}

QString tst_PortDevice::inDir(QString text) const
{
    // Works on its own copy of the text; a path without a placeholder, such as /dev/null, comes
    // back unchanged.
    return text.replace(u"<dir>"_s, m_dir->path()).replace(u"<pty>"_s, m_pty);
}

void tst_PortDevice::kind_data()
{
    QTest::addColumn<QString>("name"); // <pty>: the pseudo-terminal's own path
    QTest::addColumn<int>("status"); // ResolvedDevice::Status
    QTest::addColumn<bool>("pseudoTerminal");
    QTest::newRow("a pseudo-terminal by its path")
        << u"<pty>"_s << int(ResolvedDevice::Found) << true;
    QTest::newRow("a pseudo-terminal behind a link")
        << u"<dir>/com1"_s << int(ResolvedDevice::Found) << true;
    QTest::newRow("a pseudo-terminal behind two links")
        << u"<dir>/bench"_s << int(ResolvedDevice::Found) << true;
    QTest::newRow("a character device that is no terminal")
        << u"/dev/null"_s << int(ResolvedDevice::Found) << false;
    // Opening the multiplexer makes a new pseudo-terminal each time, and it has a status of its
    // own instead of Found.
    QTest::newRow("the multiplexer, by its bare name")
        << u"ptmx"_s << int(ResolvedDevice::Multiplexer) << false;
    QTest::newRow("a link that leads nowhere")
        << u"<dir>/gone"_s << int(ResolvedDevice::Missing) << false;
}

void tst_PortDevice::kind()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(bool, pseudoTerminal);
    const ResolvedDevice device = ResolveDevice(QFile::encodeName(inDir(name)));
    QCOMPARE(int(device.status), status);
    QCOMPARE(device.pseudoTerminal, pseudoTerminal);
    // The target must be the end of the links, not the next one: bench has to give the terminal's
    // path and not com1.
    if (pseudoTerminal)
        QCOMPARE(device.target, QFile::encodeName(m_pty));
}

void tst_PortDevice::linksOnTheWay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("way");
    QTest::newRow("a file is the whole way") << u"<dir>/file"_s << QStringList { u"<dir>/file"_s };
    QTest::newRow("a link, then what it points to")
        << u"<dir>/com1"_s << QStringList { u"<dir>/com1"_s, u"<pty>"_s };
    // Each step is listed as a full path, so the stored "file" has to come out joined to the
    // folder of the link.
    QTest::newRow("a relative link is taken in its own folder")
        << u"<dir>/chain"_s
        << QStringList { u"<dir>/chain"_s, u"<dir>/relative"_s, u"<dir>/file"_s };
    QTest::newRow("a link that leads nowhere ends at the missing name")
        << u"<dir>/gone"_s << QStringList { u"<dir>/gone"_s, u"<dir>/unplugged"_s };
}

void tst_PortDevice::linksOnTheWay()
{
    QFETCH(QString, path);
    QFETCH(QStringList, way);
    // Taken by reference, because the placeholders are replaced in the fetched list itself.
    for (QString &step : way)
        step = inDir(step);
    QCOMPARE(LinksOnTheWay(inDir(path)), way);
}

void tst_PortDevice::aLinkToItselfEndsAtTheKernelsLimit()
{
    // The kernel follows at most 40 links in one path (ELOOP after that).
    const QString loop = m_dir->filePath(u"loop"_s);
    QVERIFY(QFile::link(loop, loop));
    // Each step gives the same name again, so only the limit ends the walk, and the list holds the
    // name 40 times.
    QCOMPARE(LinksOnTheWay(loop), QStringList(40, loop));
    // A loop is told apart from a dead link, which gives Missing.
    QCOMPARE(ResolveDevice(QFile::encodeName(loop)).status, ResolvedDevice::Unusable);
}

QTEST_GUILESS_MAIN(tst_PortDevice)
#include "tst_portdevice.moc"
