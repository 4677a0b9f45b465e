#include "app/mainform.h"
#include "connectedwindow.h"
#include "controls/LED/led.h"
#include "ptyboard.h"
#include "westonsession.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

} // namespace

// The main window in this process on Qt's Wayland platform, under the
// compositor of the test fixture, which the test asks what it shows.
class tst_WaylandWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void minimisedWindowKeepsPollingAndTakesACloseRequest();
    void smallWindowKeepsScrollBarsInsideAndBordersResize_data();
    void smallWindowKeepsScrollBarsInsideAndBordersResize();

private:
    // The compositor's view of this process's window with that title.
    WaylandWindow windowTitled(const QString &caption) const;

    std::unique_ptr<WestonSession> m_session;
};

void tst_WaylandWindow::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"wayland"_s);
    m_session = WestonSession::running(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QVERIFY2(m_session->isValid(), "no compositor with our control module runs");
}

void tst_WaylandWindow::init()
{
    QTest::failOnWarning(QRegularExpression(u".+"_s));
}

void tst_WaylandWindow::cleanup()
{
    // The compositor lists a destroyed window until it has handled the
    // destruction. The next test's window has the same title in the same
    // process, and must not be taken for this one (nor be shown and
    // placed while the test still looks at this one).
    QTRY_VERIFY_WITH_TIMEOUT(windowTitled(title).pid == 0, 10000);
}

void tst_WaylandWindow::minimisedWindowKeepsPollingAndTakesACloseRequest()
{
    PtyBoard board;
    pointCom1At(board.path());
    TForm1 form;
    form.show();
    const qint64 pid = QCoreApplication::applicationPid();
    const auto shown = [&] {
        for (const WaylandWindow &window : m_session->windowsOf(pid)) {
            if (window.title == title)
                return window.shown;
        }
        return false;
    };
    // The window maps once the event loop has drawn it.
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);
    connectCom1(form);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(board.lockFilePath()), 10000);

    // A minimised window is off the screen, and the panel goes on polling.
    form.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!shown(), 10000);
    board.send("A");
    QTRY_VERIFY_WITH_TIMEOUT(form.LED1->LEDOn(), 10000);
    QVERIFY(!shown());

    // The desktop's close command still reaches it.
    QVERIFY(m_session->requestClose(pid, title));
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 10000);
}

WaylandWindow tst_WaylandWindow::windowTitled(const QString &caption) const
{
    for (const WaylandWindow &window : m_session->windowsOf(QCoreApplication::applicationPid())) {
        if (window.title == caption)
            return window;
    }
    return WaylandWindow();
}

void tst_WaylandWindow::smallWindowKeepsScrollBarsInsideAndBordersResize_data()
{
    // Where the pointer takes the frame of a 300 x 200 window, and the size
    // that dragging it 40 pixels right and 30 down gives.
    QTest::addColumn<QPoint>("grip");
    QTest::addColumn<QSize>("resized");
    QTest::newRow("right border beside the vertical bar") << QPoint(298, 100) << QSize(340, 200);
    QTest::newRow("bottom border below the horizontal bar") << QPoint(150, 198) << QSize(300, 230);
    QTest::newRow("bottom right corner") << QPoint(298, 198) << QSize(340, 230);
}

void tst_WaylandWindow::smallWindowKeepsScrollBarsInsideAndBordersResize()
{
    QFETCH(QPoint, grip);
    QFETCH(QSize, resized);
    TForm1 form;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(windowTitled(title).shown, 10000);
    form.resize(300, 200);
    QTRY_COMPARE_WITH_TIMEOUT(windowTitled(title).geometry.size(), QSize(300, 200), 10000);
    const QScrollBar *horizontal = form.scrollArea()->horizontalScrollBar();
    const QScrollBar *vertical = form.scrollArea()->verticalScrollBar();
    QTRY_VERIFY(horizontal->isVisible() && vertical->isVisible());

    // The client area: inside the 4-pixel sizing frame, below the 19-pixel
    // caption bar. The bars keep off the caption's close button and the
    // sizing frame.
    const QRect clientArea(4, 4 + 19, 300 - 8, 200 - 8 - 19);
    for (const QScrollBar *bar : { horizontal, vertical }) {
        const QRect placed(bar->mapTo(&form, QPoint(0, 0)), bar->size());
        QVERIFY2(clientArea.contains(placed),
            qPrintable(u"a scroll bar at %1,%2 %3 x %4"_s.arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())));
    }

    // The sizing frame beside the bars still resizes the window.
    const QPoint start = windowTitled(title).geometry.topLeft() + grip;
    // The press makes the window ask for a resize; the compositor's resize
    // then holds the pointer until the release.
    m_session->press(start);
    QTRY_VERIFY_WITH_TIMEOUT(m_session->pointerGrabbed(), 10000);
    m_session->moveMouse(start + QPoint(20, 15));
    m_session->moveMouse(start + QPoint(40, 30));
    // The window follows the pointer while the button is held, as the user
    // sees it do before letting go. (Released at once, the resize may be
    // lost: Weston 14 ends a resize with a configure of size 0 x 0, "the
    // client's choice", and Qt applies only the newest of the configures
    // that arrived together, keeping the size it had.)
    QTRY_COMPARE_WITH_TIMEOUT(windowTitled(title).geometry.size(), resized, 10000);
    m_session->release(start + QPoint(40, 30));
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->pointerGrabbed(), 10000);
    QCOMPARE(windowTitled(title).geometry.size(), resized);
    QTRY_COMPARE(form.size(), resized);
}

QTEST_MAIN(tst_WaylandWindow)
#include "tst_wayland_window.moc"
