/*
 * Plays a fixed script of board reports into the panel, opens the history window from the main
 * window's menu, and checks what the chart draws and what it reads out at the cursor. init does
 * not return successfully until the script is over and its result shows on the panel, so the test
 * starts with a known history. The menu is opened once by mouse and once by keyboard, and the
 * steps after that are the same. Screenshots are saved before the checks they belong to, so a
 * failed run leaves them behind.
 */
#include "panelcontrols.h"
#include "pixelcount.h"
#include "readersession.h"
#include "scriptedboard.h"
#include "testlocation.h"
#include "waitfor.h"
#include "xsession.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString historyTitle = u"History \u2014 Tervane Control"_s;

// Compared for equality, without tolerance, so a blended edge pixel does not count.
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

// Plays the script above, in which the byte after a temperature's '+' is in hex: 19 is 25 and 30
// is 48.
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
    void saveShot(const QImage &image, const QString &name) const;

    std::unique_ptr<ReaderSession> m_reader;
    std::unique_ptr<BoardSim> m_board;
};

// An open menu is an X window of its own, so it turns up in this list; with just the main window
// showing, the list is empty.
QList<quint32> tst_E2eHistory::otherWindows() const
{
    QList<quint32> windows = m_reader->session().visibleWindowsOf(m_reader->pid());
    windows.removeAll(m_reader->window());
    return windows;
}

// Kept beside the test for a person to look at.
void tst_E2eHistory::saveShot(const QImage &image, const QString &name) const
{
    // The names carry the step and the way the menu was opened, so the two rows do not overwrite
    // each other's pictures.
    const QString path = QDir::current().filePath(u"tst_e2e_history-%1.png"_s.arg(name));
    image.save(path);
    qInfo("screenshot: %s", qPrintable(path));
}

// The board comes before the panel's start, because its device path goes into the panel's
// environment. Com1 is selected before Connect is pressed.
void tst_E2eHistory::init()
{
    m_reader = std::make_unique<ReaderSession>();
    QVERIFY2(m_reader->isValid(), qPrintable(m_reader->errorString()));
    m_board = std::make_unique<BoardSim>();
    QVERIFY2(!m_board->device().isEmpty(), "the simulated board did not start");
    QProcessEnvironment environment;
    environment.insert(u"TERVANE_COM1"_s, m_board->device());
    QVERIFY2(m_reader->start(environment), qPrintable(m_reader->errorString()));
    m_reader->session().click(m_reader->window(), com1Radio);
    m_reader->session().click(m_reader->window(), connectButton);
    // The script being done means that the bytes were sent, not that the panel has shown them,
    // hence the second wait.
    QVERIFY2(waitFor([this] { return m_board->scriptDone(); }, waitMs, pollMs),
        "the board did not play its script");
    // The last report shown: relay 1 off again.
    QVERIFY2(waitFor(
                 [this] {
                     const QImage image = m_reader->session().screenshot(m_reader->window());
                     return countPixels(image, relayLabel(1), red) > 10
                         && image.pixel(ledArea(2).center()) == red;
                 },
                 waitMs, pollMs),
        "the panel did not show the board's reports");
}

// After an init that failed early the board may be missing, and an empty device name is passed
// instead. The panel's session ends before the board goes.
void tst_E2eHistory::cleanup()
{
    if (m_reader)
        m_reader->end(m_board ? m_board->device() : QString());
    m_board.reset();
    m_reader.reset();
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
    // With no other window open beforehand, the one that appears next can be taken for the menu.
    QVERIFY(otherWindows().isEmpty());
    if (how == u"button") {
        // xdotool clicks wherever the pointer is, so it is moved first; button 3 is the right one.
        m_reader->session().moveMouse(m_reader->window(), emptySpot);
        m_reader->session().run(u"xdotool"_s, { u"click"_s, u"3"_s });
    } else {
        m_reader->session().pressKey(m_reader->window(), u"Menu"_s);
    }
    QVERIFY2(
        waitFor([this] { return !otherWindows().isEmpty(); }, waitMs, pollMs), "no menu appeared");
    const quint32 menu = otherWindows().constFirst();
    // The window can exist before its content is painted; this gives the menu time to draw before
    // the picture.
    QTest::qWait(200);
    const QImage menuShot = m_reader->session().screenshot(menu);
    saveShot(menuShot, u"menu-"_s + how);
    // Opening the menu must not open the history by itself; that takes the choice below.
    QVERIFY(m_reader->session().visibleWindows(historyTitle).isEmpty());
    // The first item, "History…".
    m_reader->session().run(u"xdotool"_s, { u"key"_s, u"Down"_s, u"Return"_s });
    const quint32 history = m_reader->session().waitForWindow(historyTitle, waitMs);
    QVERIFY2(history != 0, "the history window did not appear");

    // A minute in view: a second is about 12 pixels.
    for (int press = 0; press < 6; ++press)
        m_reader->session().pressKey(history, u"plus"_s);
    // Declared outside the lambda so that the last attempt can be saved even when the wait fails.
    QImage image;
    const auto drawn = [&] {
        image = m_reader->session().screenshot(history);
        return countPixels(image, image.rect(), lime) > 10
            && countPixels(image, image.rect(), blue) > 10
            && countPixels(image, image.rect(), red) > 10;
    };
    // The result is kept and checked after the save, since QVERIFY would return before the picture
    // was written.
    const bool shown = waitFor(drawn, waitMs, pollMs);
    saveShot(image, u"window-"_s + how);
    QVERIFY2(shown, "the chart shows no relay on (lime), input on (red) or temperature (blue)");

    // The cursor near the present, seconds after the last report.
    const QRect geometry = m_reader->session().windowGeometry(history);
    m_reader->session().moveMouse(history, QPoint(geometry.width() - 40, 80));
    // Kept outside the lambda too, so that a failure can print the labels last read.
    QStringList names;
    const bool readOut = waitFor(
        [&] {
            names = m_reader->labels();
            for (const QString &name : std::as_const(names)) {
                // Relay 1 reads Off because it was reported, while relays and inputs without any
                // report read "no value". Of the two temperatures the later one, 48, holds.
                // contains() leaves room for text before this part.
                if (name.contains(u"  Relay1 Off  Relay2 no value  Relay3 no value  Relay4 no "
                                  "value  Input1 no value  Input2 on  Input3 no value  Input4 "
                                  "no value  Temp 48"_s))
                    return true;
            }
            return false;
        },
        waitMs, 200);
    saveShot(m_reader->session().screenshot(history), u"cursor-"_s + how);
    QVERIFY2(readOut, qPrintable(names.join(u" | "_s)));
}

// The test draws nothing itself, so it needs no display of its own; the panel runs in the
// session's.
QTEST_GUILESS_MAIN(tst_E2eHistory)
#include "tst_e2e_history.moc"
