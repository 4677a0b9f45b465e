#include "accessibilitysession.h"
#include "childprocess.h"
#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "scriptedboard.h"
#include "testlocation.h"
#include "waitfor.h"
#include "xsession.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
const QString historyTitle = u"History \u2014 Tervane Control"_s;

constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb lime = qRgb(0, 255, 0);
constexpr QRgb blue = qRgb(0, 0, 255);

constexpr int pollMs = 30;
constexpr int waitMs = 10000;

// An empty spot of the client area, below the LEDs' names.
constexpr QPoint emptySpot(40, 280);

// Relay 1 on then off, input 2 on, the temperature 25 then 48.
constexpr char script[] = "at 100 send \"+\" 19\n"
                          "at 300 send \"1\" 00\n"
                          "at 500 send \"B\" 00\n"
                          "at 700 send \"+\" 30\n"
                          "at 1500 send \"5\" 00\n";

class BoardSim : public ScriptedBoard {
public:
    BoardSim()
        : ScriptedBoard(testLocation("TERVANE_BOARD_SIM_PATH"), script)
    {
    }
};

} // namespace

class tst_E2eHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void menuOpensTheHistory_data();
    void menuOpensTheHistory();

private:
    // The panel's windows now other than its main window.
    QList<quint32> otherWindows() const;
    QStringList labels() const;
    void saveShot(const QImage &image, const QString &name) const;

    std::unique_ptr<XSession> m_session;
    std::unique_ptr<AccessibilitySession> m_access;
    std::unique_ptr<BoardSim> m_board;
    std::unique_ptr<PanelProcess> m_panel;
    qint64 m_pid = 0;
    quint32 m_window = 0;
};

QList<quint32> tst_E2eHistory::otherWindows() const
{
    QList<quint32> windows = m_session->visibleWindowsOf(m_pid);
    windows.removeAll(m_window);
    return windows;
}

QStringList tst_E2eHistory::labels() const
{
    QString error;
    QStringList names;
    for (const AccessibilitySession::Object &object : m_access->tree(m_pid, &error)) {
        if (object.role == u"label")
            names.append(object.name);
    }
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return names;
}

// Kept beside the test for a person to look at.
void tst_E2eHistory::saveShot(const QImage &image, const QString &name) const
{
    const QString path = QDir::current().filePath(u"tst_e2e_history-%1.png"_s.arg(name));
    image.save(path);
    qInfo("screenshot: %s", qPrintable(path));
}

void tst_E2eHistory::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
    m_access = std::make_unique<AccessibilitySession>(m_session->environment());
    QVERIFY2(m_access->isValid(), qPrintable(m_access->errorString()));
    m_board = std::make_unique<BoardSim>();
    QVERIFY2(!m_board->device().isEmpty(), "the simulated board did not start");
    m_panel = std::make_unique<PanelProcess>(*m_session);
    endWithTheTest(*m_panel);
    QProcessEnvironment environment = m_access->environment(m_session->panelEnvironment());
    environment.insert(u"TERVANE_COM1"_s, m_board->device());
    QVERIFY(m_panel->launch(environment));
    m_pid = m_panel->processId();
    m_window = m_session->waitForWindow(title);
    QVERIFY2(m_window != 0, "the panel's window did not appear");
    m_session->click(m_window, com1Radio);
    m_session->click(m_window, connectButton);
    QVERIFY2(waitFor([this] { return m_board->scriptDone(); }, waitMs, pollMs),
        "the board did not play its script");
    // The last report shown: relay 1 off again.
    QVERIFY2(waitFor(
                 [this] {
                     const QImage image = m_session->screenshot(m_window);
                     return countPixels(image, relayLabel(1), red) > 10
                         && image.pixel(ledArea(2).center()) == red;
                 },
                 waitMs, pollMs),
        "the panel did not show the board's reports");
}

void tst_E2eHistory::cleanup()
{
    if (m_panel)
        m_panel->end();
    if (m_board && LockedBy(m_board->device(), m_pid))
        QFile::remove(LockFilePathOf(m_board->device()));
    m_panel.reset();
    m_board.reset();
    m_access.reset();
    m_session.reset();
    m_pid = 0;
    m_window = 0;
}

void tst_E2eHistory::menuOpensTheHistory_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right button") << u"button"_s;
    QTest::newRow("menu key") << u"key"_s;
}

void tst_E2eHistory::menuOpensTheHistory()
{
    QFETCH(QString, how);
    QVERIFY(otherWindows().isEmpty());
    if (how == u"button") {
        m_session->moveMouse(m_window, emptySpot);
        m_session->run(u"xdotool"_s, { u"click"_s, u"3"_s });
    } else {
        m_session->pressKey(m_window, u"Menu"_s);
    }
    QVERIFY2(
        waitFor([this] { return !otherWindows().isEmpty(); }, waitMs, pollMs), "no menu appeared");
    const quint32 menu = otherWindows().constFirst();
    QTest::qWait(200);
    const QImage menuShot = m_session->screenshot(menu);
    saveShot(menuShot, u"menu-"_s + how);
    QVERIFY(m_session->visibleWindows(historyTitle).isEmpty());
    // The first item, "History…".
    m_session->run(u"xdotool"_s, { u"key"_s, u"Down"_s, u"Return"_s });
    const quint32 history = m_session->waitForWindow(historyTitle, waitMs);
    QVERIFY2(history != 0, "the history window did not appear");

    // A minute in view: a second is about 12 pixels.
    for (int press = 0; press < 6; ++press)
        m_session->pressKey(history, u"plus"_s);
    QImage image;
    const auto drawn = [&] {
        image = m_session->screenshot(history);
        return countPixels(image, image.rect(), lime) > 10
            && countPixels(image, image.rect(), blue) > 10
            && countPixels(image, image.rect(), red) > 10;
    };
    const bool shown = waitFor(drawn, waitMs, pollMs);
    saveShot(image, u"window-"_s + how);
    QVERIFY2(shown, "the chart shows no relay on (lime), input on (red) or temperature (blue)");

    // The cursor near the present, seconds after the last report.
    const QRect geometry = m_session->windowGeometry(history);
    m_session->moveMouse(history, QPoint(geometry.width() - 40, 80));
    QStringList names;
    const bool readOut = waitFor(
        [&] {
            names = labels();
            for (const QString &name : std::as_const(names)) {
                if (name.contains(u"  Relay1 Off  Relay2 no value  Relay3 no value  Relay4 no "
                                  "value  Input1 no value  Input2 on  Input3 no value  Input4 "
                                  "no value  Temp 48"_s))
                    return true;
            }
            return false;
        },
        waitMs, 200);
    saveShot(m_session->screenshot(history), u"cursor-"_s + how);
    QVERIFY2(readOut, qPrintable(names.join(u" | "_s)));
}

QTEST_GUILESS_MAIN(tst_E2eHistory)
#include "tst_e2e_history.moc"
