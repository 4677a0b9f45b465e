#include "app/mainform.h"
#include "app/serial/devicereturn.h"
#include "app/serial/portdevice.h"
#include "app/serial/serialcontrol.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "support/withoutfileoverride.h"
#include "toolkit/application.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A board behind a stable name, as udev's /dev/serial/by-id names an adapter:
// it vanishes (the device goes, and with it the name) and comes back under
// the same name with a new device behind it.
class LinkedBoard {
public:
    enum class Way {
        LinkMadeAgain, // the link goes with the device and is made again
        LinkPointedAnew, // the link stays, pointing at nothing, until renamed over
        FolderMadeAgain, // the link's folder goes too, as by-id with the last adapter
        InnerLinkMadeAgain, // the name is a link to a link that goes and comes
    };

    explicit LinkedBoard(Way way)
        : m_way(way)
        , m_board(std::make_unique<PtyBoard>())
    {
        QDir(m_dir.path()).mkpath(u"serial/by-id"_s);
        if (m_way == Way::InnerLinkMadeAgain)
            QFile::link(innerLink(), name());
        makeLink();
    }

    // What Com1 is set to.
    QString name() const { return m_dir.filePath(u"serial/by-id/board"_s); }
    PtyBoard &board() { return *m_board; }

    void vanish()
    {
        m_board->vanish();
        switch (m_way) {
        case Way::LinkMadeAgain:
            QFile::remove(name());
            break;
        case Way::LinkPointedAnew:
            // Not at the old device's path: pseudo-terminal numbers are
            // reused at once by whatever runs beside the test.
            makeLink(m_dir.filePath(u"gone"_s));
            break;
        case Way::FolderMadeAgain:
            QDir(m_dir.filePath(u"serial"_s)).removeRecursively();
            break;
        case Way::InnerLinkMadeAgain:
            QFile::remove(innerLink());
            break;
        }
    }

    // A new device; `beforeTheName` runs between its making and the name's.
    void comeBack(const std::function<void(PtyBoard &)> &beforeTheName = {})
    {
        // In stages, as udev makes them, with the event loop turning between.
        m_board = std::make_unique<PtyBoard>();
        if (beforeTheName)
            beforeTheName(*m_board);
        QTest::qWait(50);
        if (m_way == Way::FolderMadeAgain) {
            QDir(m_dir.path()).mkpath(u"serial"_s);
            QTest::qWait(50);
            QDir(m_dir.path()).mkpath(u"serial/by-id"_s);
            QTest::qWait(50);
        }
        makeLink();
    }

private:
    QString innerLink() const { return m_dir.filePath(u"ttyBOARD"_s); }
    void makeLink() { makeLink(m_board->path()); }
    void makeLink(const QString &target)
    {
        const QString link = m_way == Way::InnerLinkMadeAgain ? innerLink() : name();
        const QString aside = link + u".new"_s;
        QFile::remove(aside);
        QFile::link(target, aside);
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(link).constData());
    }

    Way m_way;
    QTemporaryDir m_dir;
    std::unique_ptr<PtyBoard> m_board;
};

void select(TForm1 &form, int index)
{
    QTest::mouseClick(form.ComSetRadio->button(index), Qt::LeftButton);
    QCOMPARE(form.ComSetRadio->ItemIndex(), index);
}

// Whether this process holds the device's lock file (its first line is the
// process id): pseudo-terminal numbers are reused, and a program that died
// elsewhere on the machine may have left a lock file of the same name.
bool lockedByUs(const PtyBoard &board)
{
    QFile file(board.lockFilePath());
    return file.open(QIODevice::ReadOnly)
        && file.readLine().trimmed().toLongLong() == QCoreApplication::applicationPid();
}

QString goneText(const QString &name, const QString &device)
{
    return u"Com1 (%1, which is %2) is gone: the device was removed or closed; the panel "
           u"connects again when it is back."_s.arg(name, device);
}

} // namespace

class tst_DeviceReturn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void watchesTheFoldersOnTheWay_data();
    void watchesTheFoldersOnTheWay();
    void folderByFolderTheNameIsFollowed();
    void pseudoTerminalCountsOnlyThroughALinkMadeAgain();
    void returnedDeviceIsOpenedAgainWithoutAnotherBox_data();
    void returnedDeviceIsOpenedAgainWithoutAnotherBox();
    void firstOpensThatFailAreTriedAgainQuietly_data();
    void firstOpensThatFailAreTriedAgainQuietly();
    void operatorEndsTheWait_data();
    void operatorEndsTheWait();
    void returnCanBeTold_data();
    void returnCanBeTold();
    void bareTerminalIsNotWaitedFor();

private:
    // Connects the window on Com1 to the board, whose device then vanishes:
    // the status says so, and the one report has been shown.
    void connectAndVanish(TForm1 &form, LinkedBoard &board, MessageBoxWatcher &watcher);
};

void tst_DeviceReturn::init()
{
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
}

void tst_DeviceReturn::cleanup()
{
    qunsetenv("TERVANE_COM1");
    qunsetenv("TERVANE_COM2");
}

void tst_DeviceReturn::watchesTheFoldersOnTheWay_data()
{
    QTest::addColumn<QStringList>("links"); // "link -> target", relative to a folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target"); // what the name led to when opened
    QTest::addColumn<QStringList>("folders"); // "." is the folder itself

    QTest::newRow("a plain name: its folder")
        << QStringList() << u"ttyUSB0"_s << u"ttyUSB0"_s << QStringList { u"."_s };
    QTest::newRow("a link: its folder and its target's")
        << QStringList { u"by-id/board -> ../dev/ttyUSB0"_s } << u"by-id/board"_s
        << u"dev/ttyUSB0"_s << QStringList { u"by-id"_s, u"dev"_s };
    QTest::newRow("a link to a link: the folder of each")
        << QStringList { u"by-id/board -> ../links/inner"_s, u"links/inner -> ../dev/ttyACM0"_s }
        << u"by-id/board"_s << u"dev/ttyACM0"_s << QStringList { u"by-id"_s, u"links"_s, u"dev"_s };
    QTest::newRow("a link that now leads elsewhere: both devices' folders")
        << QStringList { u"by-id/board -> ../new/ttyUSB1"_s } << u"by-id/board"_s
        << u"dev/ttyUSB0"_s << QStringList { u"by-id"_s, u"new"_s, u"dev"_s };
    QTest::newRow("folders that are gone: the nearest one above that is there")
        << QStringList() << u"serial/by-id/board"_s << u"dev/ttyUSB0"_s
        << QStringList { u"."_s, u"dev"_s };
}

void tst_DeviceReturn::watchesTheFoldersOnTheWay()
{
    QFETCH(QStringList, links);
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QStringList, folders);

    QTemporaryDir dir;
    QDir root(dir.path());
    for (const QString &folder : { u"by-id"_s, u"links"_s, u"dev"_s, u"new"_s })
        QVERIFY(root.mkpath(folder));
    for (const QString &link : links) {
        const QStringList parts = link.split(u" -> "_s);
        QVERIFY(QFile::link(parts.at(1), root.filePath(parts.at(0))));
    }
    DeviceReturn deviceReturn;
    deviceReturn.waitFor(QFile::encodeName(root.filePath(name)),
        QFile::encodeName(root.filePath(target)), [] { return false; });
    QStringList expected;
    for (const QString &folder : folders)
        expected << QDir::cleanPath(root.filePath(folder));
    QStringList watched = deviceReturn.watchedFolders();
    watched.sort();
    expected.sort();
    QCOMPARE(watched, expected);
    deviceReturn.stop();
    QCOMPARE(deviceReturn.watchedFolders(), QStringList());
}

void tst_DeviceReturn::folderByFolderTheNameIsFollowed()
{
    // Each folder on the way comes back on its own, with the event loop
    // turning between: each is watched as it comes, and the device itself
    // (a plain file here) is tried only once it is there.
    QTemporaryDir dir;
    QDir root(dir.path());
    const QString name = root.filePath(u"serial/by-id/board"_s);
    int attempts = 0;
    DeviceReturn deviceReturn;
    QSignalSpy returned(&deviceReturn, &DeviceReturn::returned);
    QVERIFY(returned.isValid());
    deviceReturn.waitFor(QFile::encodeName(name), QByteArray(), [&] {
        ++attempts;
        return QFile::exists(name);
    });
    QCOMPARE(deviceReturn.watchedFolders(), QStringList { root.path() });
    QVERIFY(root.mkdir(u"serial"_s));
    QTRY_COMPARE(deviceReturn.watchedFolders(), QStringList { root.filePath(u"serial"_s) });
    QVERIFY(root.mkdir(u"serial/by-id"_s));
    QTRY_COMPARE(deviceReturn.watchedFolders(), QStringList { root.filePath(u"serial/by-id"_s) });
    QCOMPARE(returned.count(), 0);
    QFile device(name);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QTRY_COMPARE(returned.count(), 1);
    QVERIFY(!deviceReturn.isWaiting());
    QCOMPARE(deviceReturn.watchedFolders(), QStringList());
    // No attempt while the name led nowhere: one, when the device came.
    QCOMPARE(attempts, 1);
}

void tst_DeviceReturn::pseudoTerminalCountsOnlyThroughALinkMadeAgain()
{
    // Whatever opens a pseudo-terminal next takes the old number: an old
    // link that leads to one (here one that was there all along) is no sign
    // of the board; the link made again is.
    PtyBoard other;
    QTemporaryDir dir;
    const QString link = dir.filePath(u"board"_s);
    QVERIFY(QFile::link(other.path(), link));
    QTest::qWait(20); // a tick of the file system's clock
    int attempts = 0;
    DeviceReturn deviceReturn;
    deviceReturn.waitFor(QFile::encodeName(link), QFile::encodeName(other.path()), [&] {
        ++attempts;
        return false;
    });
    QFile unrelated(dir.filePath(u"unrelated"_s));
    QVERIFY(unrelated.open(QIODevice::WriteOnly));
    QTest::qWait(100);
    QCOMPARE(attempts, 0);

    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(other.path(), link));
    QTRY_VERIFY(attempts > 0);
}

void tst_DeviceReturn::connectAndVanish(
    TForm1 &form, LinkedBoard &board, MessageBoxWatcher &watcher)
{
    form.show();
    select(form, 1);
    QTest::mouseClick(form.Connectbtn, Qt::LeftButton);
    QVERIFY2(form.MSComm1->PortOpen(), qPrintable(watcher.texts().join(u'\n')));
    const QString device = board.board().path();
    board.vanish();
    QTRY_VERIFY(watcher.count() == 1 && !watcher.isOpen());
    QCOMPARE(watcher.texts(), QStringList { goneText(board.name(), device) });
    QVERIFY(!form.MSComm1->PortOpen());
    QCOMPARE(form.Statelbl->Caption(), u"Disconnected"_s);
    QCOMPARE(form.Statelbl->FontColor(), clRed);
}

void tst_DeviceReturn::returnedDeviceIsOpenedAgainWithoutAnotherBox_data()
{
    QTest::addColumn<LinkedBoard::Way>("way");
    QTest::newRow("the link is made again") << LinkedBoard::Way::LinkMadeAgain;
    QTest::newRow("the link stays and is pointed at the new device")
        << LinkedBoard::Way::LinkPointedAnew;
    QTest::newRow("the link's folder goes and comes back") << LinkedBoard::Way::FolderMadeAgain;
    QTest::newRow("a link on the way is made again") << LinkedBoard::Way::InnerLinkMadeAgain;
}

void tst_DeviceReturn::returnedDeviceIsOpenedAgainWithoutAnotherBox()
{
    QFETCH(LinkedBoard::Way, way);
    LinkedBoard board(way);
    MessageBoxWatcher watcher;
    qputenv("TERVANE_COM1", QFile::encodeName(board.name()));
    const auto form = std::make_unique<TForm1>();
    connectAndVanish(*form, board, watcher);
    if (QTest::currentTestFailed())
        return;

    board.comeBack();
    QTRY_VERIFY(form->MSComm1->PortOpen());
    QCOMPARE(form->Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(form->Statelbl->FontColor(), clLime);
    QCOMPARE(form->ComSetRadio->ItemIndex(), 1);
    // Opened as Connect opens: the line set, DTR and RTS asked for, locked.
    const termios line = board.board().lineSettings();
    QCOMPARE(cfgetospeed(&line), speed_t(B9600));
    QCOMPARE(line.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    QVERIFY(form->MSComm1->DTREnable());
    QVERIFY(form->MSComm1->RTSEnable());
    QVERIFY(lockedByUs(board.board()));
    // The board is read again: a temperature report shows.
    board.board().send(QByteArray("+\x1b", 2));
    QTRY_COMPARE(form->Tmplbl->Caption(), u"Temp: 27"_s);
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(board.board().received(), QByteArray());
}

void tst_DeviceReturn::firstOpensThatFailAreTriedAgainQuietly_data()
{
    QTest::addColumn<QString>("stage");
    QTest::newRow("the node is not readable yet (udev sets its mode later)") << u"mode"_s;
    QTest::newRow("another program holds the device for a while (a modem manager's probe)")
        << u"held"_s;
}

void tst_DeviceReturn::firstOpensThatFailAreTriedAgainQuietly()
{
    QFETCH(QString, stage);
    LinkedBoard board(LinkedBoard::Way::LinkMadeAgain);
    MessageBoxWatcher watcher;
    qputenv("TERVANE_COM1", QFile::encodeName(board.name()));
    const auto form = std::make_unique<TForm1>();
    connectAndVanish(*form, board, watcher);
    if (QTest::currentTestFailed())
        return;

    WithoutFileOverride unprivileged;
    QVERIFY2(unprivileged.isValid(), "could not leave CAP_DAC_OVERRIDE aside");
    std::unique_ptr<QLockFile> holder;
    mode_t mode = 0;
    board.comeBack([&](PtyBoard &device) {
        const QByteArray path = QFile::encodeName(device.path());
        struct stat info { };
        ::stat(path.constData(), &info);
        mode = info.st_mode & 07777;
        if (stage == u"mode") {
            QCOMPARE(::chmod(path.constData(), 0), 0);
        } else {
            holder = std::make_unique<QLockFile>(device.lockFilePath());
            QVERIFY(holder->tryLock());
        }
    });
    // The name is back and leads to the device; opening it fails for now.
    QTest::qWait(300);
    QVERIFY(!form->MSComm1->PortOpen());
    QCOMPARE(form->Statelbl->Caption(), u"Disconnected"_s);

    if (stage == u"mode")
        QCOMPARE(::chmod(QFile::encodeName(board.board().path()).constData(), mode), 0);
    else
        holder->unlock();
    QTRY_VERIFY(form->MSComm1->PortOpen());
    QCOMPARE(form->Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(form->Statelbl->FontColor(), clLime);
    QCOMPARE(watcher.count(), 1);
}

void tst_DeviceReturn::operatorEndsTheWait_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("laterBoxes"); // after the one about the vanish
    QTest::addColumn<int>("selected");

    QTest::newRow("Disconnect") << u"disconnect"_s << QStringList() << 0;
    QTest::newRow("another port selected") << u"select 2"_s << QStringList() << 2;
    QTest::newRow("None selected") << u"select 0"_s << QStringList() << 0;
    QTest::newRow("Connect while the device is away: its report, and no more waiting")
        << u"connect"_s << QStringList { u"does not exist"_s } << 1;
}

void tst_DeviceReturn::operatorEndsTheWait()
{
    QFETCH(QString, step);
    QFETCH(QStringList, laterBoxes);
    QFETCH(int, selected);

    LinkedBoard board(LinkedBoard::Way::LinkMadeAgain);
    PtyBoard com2;
    qputenv("TERVANE_COM2", com2.path().toLocal8Bit());
    MessageBoxWatcher watcher;
    qputenv("TERVANE_COM1", QFile::encodeName(board.name()));
    const auto form = std::make_unique<TForm1>();
    connectAndVanish(*form, board, watcher);
    if (QTest::currentTestFailed())
        return;
    auto *deviceReturn = form->findChild<DeviceReturn *>();
    QVERIFY(deviceReturn);
    QVERIFY(deviceReturn->isWaiting());

    if (step == u"disconnect")
        QTest::mouseClick(form->DisConbtn, Qt::LeftButton);
    else if (step == u"connect")
        QTest::mouseClick(form->Connectbtn, Qt::LeftButton);
    else
        select(*form, step.mid(7).toInt());
    QTRY_COMPARE(watcher.count(), 1 + int(laterBoxes.size()));
    for (int i = 0; i < laterBoxes.size(); ++i)
        QVERIFY(watcher.texts().at(1 + i).contains(laterBoxes.at(i)));
    QVERIFY(!deviceReturn->isWaiting());

    board.comeBack();
    QTest::qWait(500);
    QVERIFY(!form->MSComm1->PortOpen());
    QVERIFY(!lockedByUs(board.board()));
    QCOMPARE(form->Statelbl->Caption(), u"Disconnected"_s);
    QCOMPARE(form->Statelbl->FontColor(), clRed);
    QCOMPARE(form->ComSetRadio->ItemIndex(), selected);
    QCOMPARE(watcher.count(), 1 + int(laterBoxes.size()));
}

void tst_DeviceReturn::returnCanBeTold_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("pseudoTerminal");
    QTest::addColumn<bool>("canBeTold");
    QTest::newRow("a pseudo-terminal by its path") << "/dev/pts/3"_ba
                                                   << "/dev/pts/3"_ba << true << false;
    QTest::newRow("a pseudo-terminal by its bare name") << "pts/3"_ba
                                                        << "/dev/pts/3"_ba << true << false;
    QTest::newRow("a pseudo-terminal by an unclean path") << "/dev//pts/./3"_ba
                                                          << "/dev/pts/3"_ba << true << false;
    QTest::newRow("a pseudo-terminal behind a link") << "/tmp/tervane-com1"_ba
                                                     << "/dev/pts/3"_ba << true << true;
    QTest::newRow("an adapter by its path") << "/dev/ttyUSB0"_ba
                                            << "/dev/ttyUSB0"_ba << false << true;
    QTest::newRow("an adapter by its stable name")
        << "/dev/serial/by-id/usb-FTDI_board-if00-port0"_ba
        << "/dev/ttyUSB0"_ba << false << true;
}

void tst_DeviceReturn::returnCanBeTold()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, target);
    QFETCH(bool, pseudoTerminal);
    QFETCH(bool, canBeTold);
    ResolvedDevice device;
    device.status = ResolvedDevice::Found;
    device.target = target;
    device.pseudoTerminal = pseudoTerminal;
    QCOMPARE(ReturnCanBeTold(name, device), canBeTold);
}

void tst_DeviceReturn::bareTerminalIsNotWaitedFor()
{
    // Its number goes to the next program that opens a pseudo-terminal: the
    // report does not promise a return, and nothing is watched for one.
    auto board = std::make_unique<PtyBoard>();
    const QString path = board->path();
    qputenv("TERVANE_COM1", QFile::encodeName(path));
    MessageBoxWatcher watcher;
    TForm1 form;
    form.show();
    select(form, 1);
    QTest::mouseClick(form.Connectbtn, Qt::LeftButton);
    QVERIFY2(form.MSComm1->PortOpen(), qPrintable(watcher.texts().join(u'\n')));
    board->vanish();
    QTRY_VERIFY(watcher.count() == 1 && !watcher.isOpen());
    QCOMPARE(watcher.texts(),
        QStringList { u"Com1 (%1) is gone: the device was removed or closed; connect again when "
                      u"it is back."_s.arg(path) });
    QCOMPARE(form.Statelbl->Caption(), u"Disconnected"_s);
    auto *deviceReturn = form.findChild<DeviceReturn *>();
    QVERIFY(deviceReturn);
    QVERIFY(!deviceReturn->isWaiting());
    QCOMPARE(deviceReturn->watchedFolders(), QStringList());
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tst_DeviceReturn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicereturn.moc"
