#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "scriptedboard.h"
#include "westonsession.h"
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

// Room for "Connected: Com1" and "RelayN Off", which grow to the right.
constexpr QRect statusArea = statusText(130);

constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb lime = qRgb(0, 255, 0);
constexpr QRgb maroon = qRgb(128, 0, 0);

// A client rectangle in the device pixels of that scale.
QRect scaled(const QRect &rect, int scale)
{
    return QRect(rect.topLeft() * scale, rect.size() * scale);
}

} // namespace

// The real panel's controls under the pointer on the desktop that
// TERVANE_DESKTOP names: "x11", an X session under Xvfb without a window
// manager, or "wayland", a native Wayland client of a headless Weston (at
// scale 1 unless a row says otherwise). Their hints, and clicks that drive
// the board. A fresh session for each test function.
class tst_DesktopControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void hintShowsAtThePointerAndGoesAwayByItself_data();
    void hintShowsAtThePointerAndGoesAwayByItself();
    void clickedControlsDriveTheBoardAndShowItsReports_data();
    void clickedControlsDriveTheBoardAndShowItsReports();

private:
    void startPanel();
    // Whether the status line shows text in that colour, at that scale.
    bool statusShows(QRgb colour, int scale = 1) const;
    qint64 pid() const { return m_panel->processId(); }

    QString m_desktop;
    std::unique_ptr<DesktopSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
};

void tst_DesktopControls::initTestCase()
{
    m_desktop = qEnvironmentVariable("TERVANE_DESKTOP");
    QVERIFY2(m_desktop == u"x11" || m_desktop == u"wayland",
        qPrintable(u"TERVANE_DESKTOP is \"%1\", not x11 or wayland"_s.arg(m_desktop)));
}

void tst_DesktopControls::init()
{
    if (m_desktop == u"x11")
        m_session = std::make_unique<XSession>();
    else
        m_session = std::make_unique<WestonSession>(1);
    QVERIFY2(m_session->isValid(), qPrintable(m_desktop + u": the session did not start"_s));
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
}

void tst_DesktopControls::cleanup()
{
    m_panel.reset();
    m_board.reset();
    m_session.reset();
}

void tst_DesktopControls::startPanel()
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment));
    QVERIFY2(m_panel->waitForWindow(), "the panel's window did not appear");
}

void tst_DesktopControls::hintShowsAtThePointerAndGoesAwayByItself_data()
{
    QTest::addColumn<QPoint>("button");
    QTest::newRow("Connect") << connectButton;
    QTest::newRow("Exit") << exitButton;
}

void tst_DesktopControls::hintShowsAtThePointerAndGoesAwayByItself()
{
    QFETCH(QPoint, button);
    startPanel();
    QVERIFY(m_session->otherShownWindows(pid(), title).isEmpty());

    // The pointer rests in the window away from every button for twice the
    // hint's delay: no hint.
    m_session->movePointerTo(pid(), title, QPoint(20, 100));
    QTest::qWait(1000);
    QVERIFY(m_session->otherShownWindows(pid(), title).isEmpty());

    // It rests on the button: the button's hint comes up, one window and
    // no other.
    m_session->movePointerTo(pid(), title, button);
    QList<DesktopSession::OtherWindow> others;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(others = m_session->otherShownWindows(pid(), title)).isEmpty(), 10000);
    QCOMPARE(others.size(), 1);
    QVERIFY2(others.constFirst().hint, "the window that came up is not a hint");
    // Near the pointer: below it, a line of text high.
    const QRect hintPlace = others.constFirst().place;
    QVERIFY2(qAbs(hintPlace.left() - button.x()) < 40 && hintPlace.top() > button.y()
            && hintPlace.top() - button.y() < 40,
        qPrintable(u"the hint is at %1,%2, not at the pointer"_s.arg(hintPlace.left())
                       .arg(hintPlace.top())));
    QVERIFY(hintPlace.height() > 10 && hintPlace.height() < 40);
    QVERIFY(hintPlace.width() > 20);

    // The pointer stays on the button; the hint goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(m_session->otherShownWindows(pid(), title).isEmpty(), 15000);
}

bool tst_DesktopControls::statusShows(QRgb colour, int scale) const
{
    return countPixels(m_session->clientAreaShot(pid(), title), scaled(statusArea, scale), colour)
        > 10 * scale * scale;
}

void tst_DesktopControls::clickedControlsDriveTheBoardAndShowItsReports_data()
{
    QTest::addColumn<int>("scale");
    if (m_desktop == u"x11") {
        QTest::newRow("x11, scale 1") << 1;
    } else {
        QTest::newRow("wayland, output scale 1") << 1;
        QTest::newRow("wayland, output scale 2") << 2;
    }
}

void tst_DesktopControls::clickedControlsDriveTheBoardAndShowItsReports()
{
    QFETCH(int, scale);
    if (scale != 1) {
        m_session.reset();
        m_session = std::make_unique<WestonSession>(scale);
        QVERIFY2(m_session->isValid(), "Weston did not start");
    }
    startPanel();
    // Its lock file names the panel's process, also once that has ended.
    const qint64 panelPid = pid();
    QTRY_VERIFY2_WITH_TIMEOUT(statusShows(red, scale), "no red \"Disconnected\"", 10000);

    m_session->clickAt(pid(), title, com1Radio);
    m_session->clickAt(pid(), title, connectButton);
    QTRY_VERIFY2_WITH_TIMEOUT(statusShows(lime, scale), "the status did not turn lime", 15000);
    QVERIFY(LockedBy(m_board->path(), panelPid));
    QCOMPARE(m_board->received(0, 50), QByteArray());

    // Each relay's On and then its Off: the commands in the order pressed.
    for (int relay = 1; relay <= 4; ++relay) {
        m_session->clickAt(pid(), title, relayOnButton(relay));
        m_session->clickAt(pid(), title, relayOffButton(relay));
    }
    QCOMPARE(m_board->received(8, 10000), QByteArray::fromHex("3135323633373438"));

    m_board->send("A");
    // The lit LED1 is bright red, the unlit LED2 maroon, and the status
    // line names the port in lime; at scale 2 in twice the device pixels
    // each way.
    QImage shot;
    const auto painted = [&] {
        shot = m_session->clientAreaShot(pid(), title);
        return countPixels(shot, scaled(ledArea(1), scale), red) > 40 * scale * scale
            && countPixels(shot, scaled(statusArea, scale), lime) > 10 * scale * scale;
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 15000);
    QCOMPARE(shot.size(), panelClientSize * scale);
    QCOMPARE(countPixels(shot, scaled(ledArea(2), scale), red), 0);
    QVERIFY(countPixels(shot, scaled(ledArea(2), scale), maroon) > 40 * scale * scale);
    shot.save(QDir::temp().filePath(u"tervane-%1-scale%2.png"_s.arg(m_desktop).arg(scale)));

    m_session->clickAt(pid(), title, disconnectButton);
    QTRY_VERIFY2_WITH_TIMEOUT(statusShows(red, scale), "the status did not turn red", 10000);
    QVERIFY(!LockedBy(m_board->path(), panelPid));

    m_session->clickAt(pid(), title, com1Radio);
    m_session->clickAt(pid(), title, connectButton);
    QTRY_VERIFY2_WITH_TIMEOUT(statusShows(lime, scale), "no reconnect", 15000);
    QVERIFY(LockedBy(m_board->path(), panelPid));

    // Exit with the port open: the port closes with the window.
    m_session->clickAt(pid(), title, exitButton);
    QVERIFY(m_panel->waitForFinished(10000));
    QCOMPARE(m_panel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->exitCode(), 0);
    QVERIFY(!LockedBy(m_board->path(), panelPid));
    QCOMPARE(m_board->received(0, 50), QByteArray());
}

QTEST_GUILESS_MAIN(tst_DesktopControls)
#include "tst_desktop_controls.moc"
