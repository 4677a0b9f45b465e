#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "westonsession.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
// The application title, which captions the notices and error reports.
const QString applicationTitle = u"tervane-panel"_s;
// Room for "Connected: Com1".
constexpr QRect connectedStatusText = statusText(120);

// A client rectangle in the device pixels of that scale.
QRect scaled(const QRect &rect, int scale)
{
    return QRect(rect.topLeft() * scale, rect.size() * scale);
}

} // namespace

// The real panel as a native Wayland client of a headless Weston, where it
// differs from X11: what the compositor sees of it, its LED in device pixels
// at scale 2, and the frame it draws itself around the window and its
// notices. Its hints, clicks on its controls and the close request with a
// notice open: tests/desktop, on both desktops.
class tst_WaylandPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void startsAsNativeClientWithItsAppId();
    void ledIsPaintedInDevicePixelsAtScale2();
    void captionBarHoldsTheTitleAndOnlyACloseButton();
    void captionBarMovesTheWindowAndCloseButtonEndsWithZero();
    void noticeHasTheMainWindowsFrameAndItsCloseButtonDismissesIt();

private:
    void startSession(int scale);
    void startPanel();
    // Where a client point of the main window lies on the output, in global
    // logical pixels.
    QPoint global(QPoint client) const;
    // The client area of the main window cut from a screenshot of the
    // output, in device pixels.
    QImage clientShot() const;
    void connectCom1();
    // LED1 lit by the board, cut from a screenshot at that output scale.
    void litLed1AtScale(int scale, QImage *lamp);

    std::unique_ptr<WestonSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
    WaylandWindow m_window;
};

void tst_WaylandPanel::cleanup()
{
    m_panel.reset();
    m_board.reset();
    m_session.reset();
    m_window = WaylandWindow();
}

void tst_WaylandPanel::startSession(int scale)
{
    m_session = std::make_unique<WestonSession>(scale);
    QVERIFY2(m_session->isValid(), "Weston did not start");
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
}

void tst_WaylandPanel::startPanel()
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    // Nothing to configure: WAYLAND_DISPLAY alone makes it a Wayland client.
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment));
    m_window = m_session->waitForWindow(m_panel->processId(), title);
    QVERIFY2(!m_window.geometry.isEmpty(), "the panel's window did not appear");
}

QPoint tst_WaylandPanel::global(QPoint client) const
{
    // The window's geometry holds the client-side decoration: the caption
    // bar above the client area and an even frame on the other three sides.
    const int side = (m_window.geometry.width() - panelClientSize.width()) / 2;
    const int top = m_window.geometry.height() - panelClientSize.height() - side;
    return m_window.geometry.topLeft() + QPoint(side, top) + client;
}

QImage tst_WaylandPanel::clientShot() const
{
    const QImage output = m_session->screenshot();
    const int scale = m_session->scale();
    const QRect client(global(QPoint(0, 0)) * scale, panelClientSize * scale);
    return output.copy(client);
}

void tst_WaylandPanel::connectCom1()
{
    m_session->click(global(com1Radio));
    m_session->click(global(connectButton));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_board->lockFilePath()), 10000);
    // QSerialPort takes the lock before it opens and sets up the device: a
    // byte the board sends then may be lost. The status line says Connected
    // (in lime) once the port is open.
    const int scale = m_session->scale();
    const QRect status = scaled(connectedStatusText, scale);
    QTRY_VERIFY_WITH_TIMEOUT(countPixels(clientShot(), status, qRgb(0, 255, 0)) > 10, 15000);
}

void tst_WaylandPanel::startsAsNativeClientWithItsAppId()
{
    // Its size and what its client area shows: tst_desktop_window.
    startSession(1);
    startPanel();
    // The app id names the desktop file, so a taskbar finds the icon and name.
    QCOMPARE(m_window.appId, u"tervane-panel"_s);
    QCOMPARE(m_window.title, title);
}

void tst_WaylandPanel::litLed1AtScale(int scale, QImage *lamp)
{
    startSession(scale);
    startPanel();
    connectCom1();
    m_board->send("A");
    const QRect area = scaled(ledArea(1), scale);
    QTRY_VERIFY_WITH_TIMEOUT(
        countPixels(*lamp = clientShot().copy(area), lamp->rect(), qRgb(255, 0, 0)) > 40, 15000);
    cleanup();
}

void tst_WaylandPanel::ledIsPaintedInDevicePixelsAtScale2()
{
    QImage single;
    litLed1AtScale(1, &single);
    QVERIFY(!QTest::currentTestFailed());
    QImage twice;
    litLed1AtScale(2, &twice);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(twice.size(), QSize(30, 30));
    // Not the lamp of scale 1 blown up: drawn anew for 30 x 30 device
    // pixels, its edges one device pixel wide.
    const QImage blownUp = single.scaled(30, 30, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QVERIFY2(twice != blownUp, "the lamp at scale 2 is the lamp of scale 1 scaled up");
}

void tst_WaylandPanel::captionBarHoldsTheTitleAndOnlyACloseButton()
{
    startSession(1);
    startPanel();
    const QImage output = m_session->screenshot();
    // The caption bar: 19 pixels above the client area, inside the frame.
    const QPoint barLeft = global(QPoint(0, -19));
    const QRect bar(barLeft, QSize(panelClientSize.width(), 19));
    const QRgb barColour = output.pixel(bar.center().x(), bar.top() + 1);
    // The title at the left, the close button at the right, and nothing in
    // between: no minimise or maximise button.
    int titlePixels = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        for (int x = bar.left(); x < bar.left() + 120; ++x)
            titlePixels += output.pixel(x, y) != barColour ? 1 : 0;
        for (int x = bar.left() + 200; x < bar.right() - 24; ++x)
            QVERIFY2(output.pixel(x, y) == barColour,
                qPrintable(u"something drawn at %1,%2 of the caption bar"_s.arg(x - bar.left())
                               .arg(y - bar.top())));
    }
    QVERIFY2(titlePixels > 50, "no title in the caption bar");
    QVERIFY2(output.pixel(bar.right() - 10, bar.center().y()) != barColour, "no close button");
}

void tst_WaylandPanel::captionBarMovesTheWindowAndCloseButtonEndsWithZero()
{
    startSession(1);
    startPanel();
    const qint64 pid = m_panel->processId();
    const QPoint grip = global(QPoint(250, -10));
    const QPoint before = m_window.geometry.topLeft();
    // Dragged by its caption bar, through the compositor: the press makes
    // the panel ask for a move, and the compositor's move then holds the
    // pointer until the release.
    m_session->press(grip);
    QTRY_VERIFY_WITH_TIMEOUT(m_session->pointerGrabbed(), 10000);
    m_session->moveMouse(grip + QPoint(30, 20));
    m_session->moveMouse(grip + QPoint(60, 40));
    m_session->release(grip + QPoint(60, 40));
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->pointerGrabbed(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_session->waitForWindow(pid, title).geometry.topLeft(), before + QPoint(60, 40), 10000);
    m_window = m_session->waitForWindow(pid, title);

    // The close button at the right end of the caption bar.
    m_session->click(global(QPoint(panelClientSize.width() - 10, -10)));
    QVERIFY2(m_panel->waitForFinished(15000), "the close button did not end the panel");
    QCOMPARE(m_panel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->exitCode(), 0);
}

void tst_WaylandPanel::noticeHasTheMainWindowsFrameAndItsCloseButtonDismissesIt()
{
    startSession(1);
    startPanel();
    const qint64 pid = m_panel->processId();
    // Connect with "None" selected: "Please Select Com Port".
    m_session->click(global(connectButton));
    const WaylandWindow notice = m_session->waitForWindow(pid, applicationTitle);
    QVERIFY2(!notice.geometry.isEmpty(), "no notice appeared");
    QTest::qWait(300);
    const QImage output = m_session->screenshot();
    // Its caption bar: 19 pixels high inside the 4-pixel sizing frame, the
    // title at the left, the close button at the right and nothing between
    // them (no minimise or maximise button).
    const QRect bar(
        notice.geometry.topLeft() + QPoint(4, 4), QSize(notice.geometry.width() - 8, 19));
    const QRgb barColour = output.pixel(bar.center().x(), bar.top() + 1);
    int titlePixels = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        for (int x = bar.left(); x < bar.left() + 90; ++x)
            titlePixels += output.pixel(x, y) != barColour ? 1 : 0;
        for (int x = bar.left() + 100; x < bar.right() - 24; ++x)
            QVERIFY2(output.pixel(x, y) == barColour,
                qPrintable(
                    u"something drawn at %1,%2 of the notice's caption bar"_s.arg(x - bar.left())
                        .arg(y - bar.top())));
    }
    QVERIFY2(titlePixels > 50, "no title in the notice's caption bar");
    QVERIFY2(output.pixel(bar.right() - 10, bar.center().y()) != barColour, "no close button");

    // Its close button dismisses the notice; the panel goes on.
    m_session->click(QPoint(bar.right() - 10, bar.center().y()));
    const auto noticeShown = [&] {
        for (const WaylandWindow &window : m_session->windowsOf(pid)) {
            if (window.shown && window.title == applicationTitle)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!noticeShown(), 10000);
    QCOMPARE(m_panel->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_WaylandPanel)
#include "tst_wayland_panel.moc"
