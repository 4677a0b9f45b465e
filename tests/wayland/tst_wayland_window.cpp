#include "app/mainform.h"
#include "controls/LED/led.h"
#include "ptyboard.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "westonsession.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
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
    void minimisedWindowKeepsPollingAndTakesACloseRequest();

private:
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

void tst_WaylandWindow::minimisedWindowKeepsPollingAndTakesACloseRequest()
{
    PtyBoard board;
    qputenv("TERVANE_COM1", board.path().toLocal8Bit());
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
    QTest::mouseClick(form.ComSetRadio->button(1), Qt::LeftButton);
    QTest::mouseClick(form.Connectbtn, Qt::LeftButton);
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

QTEST_MAIN(tst_WaylandWindow)
#include "tst_wayland_window.moc"
