#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "scriptedboard.h"
#include "testlocation.h"
#include "waitfor.h"
#include "xsession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
const QString noticeTitle = u"tervane-panel"_s;

// Room for "Connected: Com1" and "RelayN Off", which grow to the right.
constexpr QRect statusArea = statusText(130);
// The temperature label and the room to its right that a longer text takes.
const QRect temperatureArea(192, 64, 160, 26);

constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb lime = qRgb(0, 255, 0);
constexpr QRgb maroon = qRgb(128, 0, 0);

constexpr char showMessageOption[] = "--show-message";
constexpr char referenceTitle[] = "reference";

constexpr int pollMs = 30;
constexpr int waitMs = 10000;

// The colour of an LED's body at its centre.
QRgb ledCentre(const QImage &image, int led)
{
    return image.pixel(ledArea(led).center());
}

// How wide the blue text in the area is, from its first column with a blue
// pixel to its last; 0 when there is none. Smoothed glyph edges blend blue
// with the window colour, so a pixel counts when blue clearly dominates.
int blueTextWidth(const QImage &image, const QRect &area)
{
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (qBlue(pixel) - qMax(qRed(pixel), qGreen(pixel)) > 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The simulated board's program, which ScriptedBoard runs in script mode.
QString boardSimPath()
{
    return testLocation("TERVANE_BOARD_SIM_PATH");
}

} // namespace

class tst_E2eBoard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void connectWithoutAPortShowsTheNotice();
    void reportsTurnLabelsLedsAndTemperature();

private:
    void startPanel(const QStringList &devices);
    QImage shot() const { return m_session->screenshot(m_window); }
    bool statusShows(QRgb colour) const { return countPixels(shot(), statusArea, colour) > 10; }

    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PanelProcess> m_panel;
    QStringList m_devices;
    qint64 m_pid = 0;
    quint32 m_window = 0;
};

void tst_E2eBoard::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
}

void tst_E2eBoard::cleanup()
{
    if (m_panel)
        m_panel->end();
    // A killed panel, or one that failed to clean up, leaves lock files.
    for (const QString &device : std::as_const(m_devices)) {
        if (LockedBy(device, m_pid))
            QFile::remove(LockFilePathOf(device));
    }
    m_panel.reset();
    m_devices.clear();
    m_pid = 0;
    m_window = 0;
    m_session.reset();
}

// Starts the panel with Com1, Com2, ... on the given devices and waits for
// its window.
void tst_E2eBoard::startPanel(const QStringList &devices)
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QProcessEnvironment environment = m_session->panelEnvironment();
    for (int i = 0; i < devices.size(); ++i)
        environment.insert(u"TERVANE_COM"_s + QString::number(i + 1), devices.at(i));
    QVERIFY(m_panel->launch(environment));
    m_devices = devices;
    m_pid = m_panel->processId();
    m_window = m_session->waitForWindow(title);
    QVERIFY2(m_window != 0, "the panel's window did not appear");
    QVERIFY2(
        waitFor([this] { return statusShows(red); }, waitMs, pollMs), "no red \"Disconnected\"");
}

void tst_E2eBoard::connectWithoutAPortShowsTheNotice()
{
    ScriptedBoard board(boardSimPath(), "# nothing to send\n");
    QVERIFY(!board.device().isEmpty());
    startPanel({ board.device() });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_session->visibleWindows(noticeTitle).isEmpty());

    m_session->click(m_window, connectButton);
    const quint32 notice = m_session->waitForWindow(noticeTitle, waitMs);
    QVERIFY2(notice != 0, "no notice box appeared");
    QVERIFY(notice != m_window);
    const QImage box = m_session->screenshot(notice);
    QVERIFY(!box.isNull());

    // The text is checked against a plain message box with the expected text
    // and an OK button, drawn by this program in the same session with the
    // same style and fonts: the two must match pixel for pixel.
    QProcess reference;
    reference.setProcessEnvironment(m_session->environment());
    reference.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(showMessageOption), u"Please Select Com Port"_s });
    QVERIFY(reference.waitForStarted());
    const quint32 referenceBox = m_session->waitForWindow(QString::fromLatin1(referenceTitle));
    const QImage expected = referenceBox ? m_session->screenshot(referenceBox) : QImage();
    reference.kill();
    reference.waitForFinished();
    QVERIFY2(!expected.isNull(), "the reference box did not appear");
    QCOMPARE(box.size(), expected.size());
    QVERIFY2(box == expected, "the notice does not read \"Please Select Com Port\"");

    m_session->pressKey(notice, u"Return"_s);
    QVERIFY2(waitFor([this] { return m_session->visibleWindows(noticeTitle).isEmpty(); }, waitMs,
                 pollMs),
        "Return did not close the notice");
    QVERIFY(statusShows(red));
    QVERIFY(!LockedBy(board.device(), m_pid));
    QCOMPARE(m_panel->state(), QProcess::Running);
}

void tst_E2eBoard::reportsTurnLabelsLedsAndTemperature()
{
    // The panel reads at most two bytes per poll and treats them as one
    // report, so each one-byte report goes with a filler byte in one write;
    // reports that queue up while the panel is busy then still come out one
    // per poll.
    ScriptedBoard turnOn(boardSimPath(),
        "after 20 send \"1\" 00\n"
        "after 20 send \"2\" 00\n"
        "after 20 send \"3\" 00\n"
        "after 20 send \"4\" 00\n"
        "after 20 send \"A\" 00\n"
        "after 20 send \"B\" 00\n"
        "after 20 send \"C\" 00\n"
        "after 20 send \"D\" 00\n"
        "after 20 send \"+\" 19   # temperature 25\n");
    ScriptedBoard turnOff(boardSimPath(),
        "after 20 send \"5\" 00\n"
        "after 20 send \"6\" 00\n"
        "after 20 send \"7\" 00\n"
        "after 20 send \"8\" 00\n"
        "after 20 send \"E\" 00\n"
        "after 20 send \"F\" 00\n"
        "after 20 send \"G\" 00\n"
        "after 20 send \"H\" 00\n"
        "after 20 send \"+\" FF   # temperature 255\n");
    QVERIFY(!turnOn.device().isEmpty());
    QVERIFY(!turnOff.device().isEmpty());
    // Each board starts its script when the panel opens it, so the second
    // set of reports cannot arrive before the first has been seen.
    startPanel({ turnOn.device(), turnOff.device() });
    if (QTest::currentTestFailed())
        return;

    QImage image = shot();
    const int plainWidth = blueTextWidth(image, temperatureArea);
    QVERIFY2(plainWidth > 20, "no blue \"Temp:\"");
    for (int i = 1; i <= 4; ++i) {
        QVERIFY(countPixels(image, relayLabel(i), red) > 10);
        QCOMPARE(ledCentre(image, i), maroon);
    }

    m_session->click(m_window, com1Radio);
    m_session->click(m_window, connectButton);
    QVERIFY2(waitFor([&] { return turnOn.scriptDone(); }, waitMs, pollMs),
        "the board did not play its script");
    const auto allOn = [&](const QImage &image) {
        for (int i = 1; i <= 4; ++i) {
            if (countPixels(image, relayLabel(i), lime) <= 10
                || countPixels(image, relayLabel(i), red) != 0 || ledCentre(image, i) != red)
                return false;
        }
        return blueTextWidth(image, temperatureArea) > plainWidth;
    };
    waitFor([&] { return allOn(image = shot()); }, waitMs, pollMs);
    for (int i = 1; i <= 4; ++i) {
        QVERIFY2(countPixels(image, relayLabel(i), lime) > 10, "a relay label is not lime");
        QCOMPARE(countPixels(image, relayLabel(i), red), 0);
        QCOMPARE(ledCentre(image, i), red);
    }
    const int width25 = blueTextWidth(image, temperatureArea);

    m_session->click(m_window, disconnectButton);
    QVERIFY(waitFor([this] { return statusShows(red); }, waitMs, pollMs));
    m_session->click(m_window, com2Radio);
    m_session->click(m_window, connectButton);
    QVERIFY2(waitFor([&] { return turnOff.scriptDone(); }, waitMs, pollMs),
        "the board did not play its script");
    const auto allOff = [&](const QImage &image) {
        for (int i = 1; i <= 4; ++i) {
            if (countPixels(image, relayLabel(i), red) <= 10
                || countPixels(image, relayLabel(i), lime) != 0 || ledCentre(image, i) != maroon)
                return false;
        }
        return blueTextWidth(image, temperatureArea) > width25;
    };
    waitFor([&] { return allOff(image = shot()); }, waitMs, pollMs);
    for (int i = 1; i <= 4; ++i) {
        QVERIFY2(countPixels(image, relayLabel(i), red) > 10, "a relay label is not red");
        QCOMPARE(countPixels(image, relayLabel(i), lime), 0);
        QCOMPARE(ledCentre(image, i), maroon);
    }
    // "Temp: 255" is "Temp: 25" and one digit more; "Temp: 25" is "Temp:"
    // and a space and two digits, so at least two digit widths more.
    const int digitWidth = blueTextWidth(image, temperatureArea) - width25;
    QVERIFY2(digitWidth >= 5 && digitWidth <= 20,
        qPrintable(u"one more digit added %1 pixels"_s.arg(digitWidth)));
    QVERIFY2(width25 - plainWidth >= 2 * digitWidth,
        qPrintable(u"\" 25\" added %1 pixels"_s.arg(width25 - plainWidth)));
}

// With --show-message TEXT the program shows a plain message box with that
// text and an OK button until it is killed: the reference for the notice.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], showMessageOption) == 0) {
        QApplication application(argc, argv);
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(referenceTitle),
            QString::fromLocal8Bit(argv[2]), QMessageBox::Ok);
        box.show();
        return application.exec();
    }
    QCoreApplication application(argc, argv);
    tst_E2eBoard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e_board.moc"
