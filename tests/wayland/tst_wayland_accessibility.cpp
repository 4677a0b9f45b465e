#include "accessibilitysession.h"
#include "paneltree.h"
#include "ptyboard.h"
#include "westonsession.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
// The evdev code of the Tab key.
constexpr int keyTab = 15;

} // namespace

// The real panel as a native Wayland client of a headless Weston, with the
// desktop's accessibility bus, read and worked over AT-SPI as a screen
// reader does it. On Wayland a screen reader has no other way in: no client
// sees another's windows or can send it input.
class tst_WaylandAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyControlHasItsRoleNameAndStates_data();
    void everyControlHasItsRoleNameAndStates();
    void everythingToReadOrWorkIsNamed();
    void decorationStaysOutOfTheTree();
    void actionsDriveTheBoardAndItsReportsAreHeard();
    void walkingUpFromTheFocusRetracesTheTree();

private:
    std::unique_ptr<AccessibilitySession> m_access;
    std::unique_ptr<WestonSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<QProcess> m_panel;
    QList<AccessibilitySession::Object> m_tree;
};

void tst_WaylandAccessibility::initTestCase()
{
    // The compositor's session comes with its D-Bus session and
    // accessibility bus.
    m_session = std::make_unique<WestonSession>(1);
    QVERIFY2(m_session->isValid(), "Weston did not start");
    m_access = std::make_unique<AccessibilitySession>(m_session->environment());
    QVERIFY2(m_access->isValid(), qPrintable(m_access->errorString()));
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());

    QProcessEnvironment environment = m_access->environment(m_session->environment());
    // Nothing to configure: WAYLAND_DISPLAY alone makes it a Wayland client.
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.remove(u"DISPLAY"_s);
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    m_panel = std::make_unique<QProcess>();
    m_panel->setProcessEnvironment(environment);
    m_panel->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_panel->start(QString::fromLocal8Bit(TERVANE_PANEL_PATH), {});
    QVERIFY(m_panel->waitForStarted());
    QVERIFY2(!m_session->waitForWindow(m_panel->processId(), title).geometry.isEmpty(),
        "the panel's window did not appear");

    QString error;
    m_tree = m_access->tree(m_panel->processId(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!m_tree.isEmpty());
}

void tst_WaylandAccessibility::cleanupTestCase()
{
    if (m_panel && m_panel->state() != QProcess::NotRunning) {
        m_session->requestClose(m_panel->processId(), title);
        if (!m_panel->waitForFinished(10000)) {
            m_panel->kill();
            m_panel->waitForFinished();
        }
    }
    m_panel.reset();
    m_board.reset();
    m_access.reset();
    m_session.reset();
}

void tst_WaylandAccessibility::everyControlHasItsRoleNameAndStates_data()
{
    QTest::addColumn<ExpectedObject>("expected");
    for (const ExpectedObject &object : ExpectedPanelObjects())
        QTest::newRow(qPrintable(object.role + u' ' + object.name)) << object;
}

void tst_WaylandAccessibility::everyControlHasItsRoleNameAndStates()
{
    QFETCH(ExpectedObject, expected);
    CheckObject(m_tree, expected);
}

void tst_WaylandAccessibility::everythingToReadOrWorkIsNamed()
{
    CheckEverythingToReadOrWorkIsNamed(m_tree);
}

void tst_WaylandAccessibility::decorationStaysOutOfTheTree()
{
    CheckDecorationStaysOut(m_tree);
}

void tst_WaylandAccessibility::actionsDriveTheBoardAndItsReportsAreHeard()
{
    CheckActionsDriveTheBoardAndReportsAreHeard(*m_access, m_panel->processId(), *m_board);
}

void tst_WaylandAccessibility::walkingUpFromTheFocusRetracesTheTree()
{
    // Tab takes the keyboard focus to the port choice (the compositor gave
    // the window the keyboard when it mapped it).
    m_session->typeKey(keyTab);
    CheckWalkUpFromFocusRetracesTheTree(*m_access, m_panel->processId());
}

QTEST_GUILESS_MAIN(tst_WaylandAccessibility)
#include "tst_wayland_accessibility.moc"
