#include "accessibilitysession.h"
#include "panelprocess.h"
#include "paneltree.h"
#include "ptyboard.h"
#include "westonsession.h"
#include "xsession.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The real panel with the desktop's accessibility bus, read and worked as a
// screen reader does it: over AT-SPI, through Qt's own bridge. It runs on
// the desktop that TERVANE_DESKTOP names: "x11", an X session under Xvfb, or
// "wayland", a native Wayland client of a headless Weston, where a screen
// reader has no other way in (no client sees another's windows or can send
// it input).
class tst_DesktopAccessibility : public QObject {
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
    std::unique_ptr<DesktopSession> m_session;
    std::unique_ptr<AccessibilitySession> m_access;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
    QList<AccessibilitySession::Object> m_tree;
};

void tst_DesktopAccessibility::initTestCase()
{
    // Either session comes with its D-Bus session and accessibility bus.
    const QString desktop = qEnvironmentVariable("TERVANE_DESKTOP");
    if (desktop == u"x11")
        m_session = std::make_unique<XSession>();
    else if (desktop == u"wayland")
        m_session = std::make_unique<WestonSession>(1);
    QVERIFY2(
        m_session, qPrintable(u"TERVANE_DESKTOP is \"%1\", not x11 or wayland"_s.arg(desktop)));
    QVERIFY2(m_session->isValid(), qPrintable(desktop + u": the session did not start"_s));
    m_access = std::make_unique<AccessibilitySession>(m_session->environment());
    QVERIFY2(m_access->isValid(), qPrintable(m_access->errorString()));
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());

    QProcessEnvironment environment = m_access->environment(m_session->panelEnvironment());
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QVERIFY(m_panel->launch(environment));
    QVERIFY2(m_panel->waitForWindow(), "the panel's window did not appear");

    QString error;
    m_tree = m_access->tree(m_panel->processId(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!m_tree.isEmpty());
}

void tst_DesktopAccessibility::cleanupTestCase()
{
    if (m_panel)
        m_panel->closeAndWait();
    m_panel.reset();
    m_board.reset();
    m_access.reset();
    m_session.reset();
}

void tst_DesktopAccessibility::everyControlHasItsRoleNameAndStates_data()
{
    QTest::addColumn<ExpectedObject>("expected");
    for (const ExpectedObject &object : expectedPanelObjects())
        QTest::newRow(qPrintable(object.role + u' ' + object.name)) << object;
}

void tst_DesktopAccessibility::everyControlHasItsRoleNameAndStates()
{
    QFETCH(ExpectedObject, expected);
    checkObject(m_tree, expected);
}

void tst_DesktopAccessibility::everythingToReadOrWorkIsNamed()
{
    checkEverythingToReadOrWorkIsNamed(m_tree);
}

void tst_DesktopAccessibility::decorationStaysOutOfTheTree()
{
    checkDecorationStaysOut(m_tree);
}

void tst_DesktopAccessibility::actionsDriveTheBoardAndItsReportsAreHeard()
{
    checkActionsDriveTheBoardAndReportsAreHeard(*m_access, m_panel->processId(), *m_board);
}

void tst_DesktopAccessibility::walkingUpFromTheFocusRetracesTheTree()
{
    // Tab takes the keyboard focus to the port choice.
    m_session->typeTab(m_panel->processId(), u"Tervane Control"_s);
    checkWalkUpFromFocusRetracesTheTree(*m_access, m_panel->processId());
}

QTEST_GUILESS_MAIN(tst_DesktopAccessibility)
#include "tst_desktop_accessibility.moc"
