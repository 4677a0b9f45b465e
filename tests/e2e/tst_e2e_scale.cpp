#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "xsession.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace Qt::StringLiterals;

// The real panel on a desktop that scales: by Xft.dpi, as desktops set it
// for their users, and by QT_SCALE_FACTOR. The whole window scales, and the
// input LEDs are drawn sharp at the scale: their outline one device pixel.
namespace {

const QString title = u"Tervane Control"_s;

// Room for "Connected: Com1".
constexpr QRect statusArea = statusText(130);

constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb lime = qRgb(0, 255, 0);
constexpr QRgb gray = qRgb(128, 128, 128);

int scaled(int value, qreal scale)
{
    return qRound(value * scale);
}

QPoint scaled(QPoint point, qreal scale)
{
    return { scaled(point.x(), scale), scaled(point.y(), scale) };
}

// The colours along one line of pixels, from `from` in steps of `step`.
QList<QRgb> run(const QImage &image, QPoint from, QPoint step, int count)
{
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours.append(image.pixel(from + i * step) | 0xFF000000u);
    return colours;
}

} // namespace

class tst_E2eScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void scaledPanel_data();
    void scaledPanel();

private:
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
};

void tst_E2eScale::init()
{
    // Room for the window at scale 2: 1046 x 618 at 646, 226.
    m_session = std::make_unique<XSession>(QSize(1920, 1200));
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
}

void tst_E2eScale::cleanup()
{
    m_panel.reset();
    m_board.reset();
    m_session.reset();
}

void tst_E2eScale::scaledPanel_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<QString>("scaleFactor");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("Xft.dpi 120 gives 1.25") << QByteArray("Xft.dpi:\t120\n") << QString() << 1.25;
    QTest::newRow("QT_SCALE_FACTOR=2") << QByteArray() << u"2"_s << 2.0;
}

void tst_E2eScale::scaledPanel()
{
    QFETCH(QByteArray, resources);
    QFETCH(QString, scaleFactor);
    QFETCH(qreal, scale);

    if (!resources.isEmpty()) {
        // The session's X resources, as xrdb sets them at log-in.
        QVERIFY(m_session->setRootProperty("RESOURCE_MANAGER", resources));
    }
    QProcessEnvironment environment = m_session->panelEnvironment();
    for (const char *variable :
        { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR_ROUNDING_POLICY",
            "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI" })
        environment.remove(QString::fromLatin1(variable));
    if (!scaleFactor.isEmpty())
        environment.insert(u"QT_SCALE_FACTOR"_s, scaleFactor);
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QVERIFY(m_panel->launch(environment));

    // The frame's place and the client size follow the scale (there is no
    // window manager, so the frame is the client window).
    const quint32 window = m_session->waitForWindow(title);
    QVERIFY2(window != 0, "the panel's window did not appear");
    const QRect expected(scaled(panelPlace, scale),
        QSize(scaled(panelClientSize.width(), scale), scaled(panelClientSize.height(), scale)));
    QTRY_COMPARE(m_session->windowGeometry(window), expected);

    // Connect at the scaled places of the controls.
    m_session->click(window, scaled(com1Radio, scale));
    m_session->click(window, scaled(connectButton, scale));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_board->lockFilePath()), 10000);
    const QRect status(scaled(statusArea.topLeft(), scale),
        QSize(scaled(statusArea.width(), scale), scaled(statusArea.height(), scale)));
    QTRY_VERIFY_WITH_TIMEOUT(countPixels(m_session->screenshot(window), status, lime) > 10, 10000);

    // Input 1 on: the first LED lights. Its outline is one device pixel on
    // each side of its middle row and column, with the lamp's red beside it
    // and the window's face outside it.
    m_board->send("A");
    const QPoint origin = scaled(ledArea(1).topLeft(), scale);
    const int side = scaled(ledArea(1).width(), scale);
    const QPoint centre = origin + QPoint(side / 2, side / 2);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(
        (shot = m_session->screenshot(window), shot.pixel(centre + QPoint(side / 4, 0)) == red),
        10000);
    QCOMPARE(shot.size(), expected.size());
    const QRgb face = shot.pixel(origin - QPoint(2, 2));
    QVERIFY(face != gray && face != red);
    const int middle = side / 2;
    // Left to right along the middle row, top to bottom along the middle column.
    const QList<QRgb> row
        = run(shot, QPoint(origin.x() - 1, origin.y() + middle), { 1, 0 }, side + 2);
    const QList<QRgb> column
        = run(shot, QPoint(origin.x() + middle, origin.y() - 1), { 0, 1 }, side + 2);
    for (const QList<QRgb> &line : { row, column }) {
        QCOMPARE(line.first(), face);
        QCOMPARE(line.at(1), gray);
        QCOMPARE(line.at(2), red);
        QCOMPARE(line.at(side - 1), red);
        QCOMPARE(line.at(side), gray);
        QCOMPARE(line.last(), face);
    }

    QVERIFY(m_session->requestClose(window));
    QVERIFY(m_panel->waitForFinished(10000));
    QCOMPARE(m_panel->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_E2eScale)
#include "tst_e2e_scale.moc"
