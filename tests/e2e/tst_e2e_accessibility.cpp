/*
 * Starts one panel for the whole run, with a pseudo-terminal board as its first port, and checks
 * it over the accessibility bus. initTestCase() reads the object tree once into m_tree, and the
 * tests of roles, names and decoration look at that snapshot. The last two tests work with the
 * running panel through m_access instead. The checks themselves are free functions that take the
 * tree or the panel's process id.
 */
#include "accessibilitysession.h"
#include "paneltree.h"
#include "ptyboard.h"
#include "xsession.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

} // namespace

// The real panel on X11 with the desktop's accessibility bus, read and
// worked as a screen reader does it: over AT-SPI, through Qt's own bridge.
class tst_E2EAccessibility : public QObject {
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
    // Declared in the order they are made, so that default destruction would also take the panel
    // first and the X session last.
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<AccessibilitySession> m_access;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<QProcess> m_panel;
    // A snapshot from initTestCase(); it does not follow later changes in the panel.
    QList<AccessibilitySession::Object> m_tree;
};

void tst_E2EAccessibility::initTestCase()
{
    // The X session comes with its D-Bus session and accessibility bus.
    m_x = std::make_unique<XSession>();
    QVERIFY(m_x->isValid());
    m_access = std::make_unique<AccessibilitySession>(m_x->environment());
    QVERIFY2(m_access->isValid(), qPrintable(m_access->errorString()));
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());

    QProcessEnvironment environment = m_access->environment(m_x->environment());
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    m_panel = std::make_unique<QProcess>();
    m_panel->setProcessEnvironment(environment);
    m_panel->setProcessChannelMode(QProcess::ForwardedChannels);
    m_panel->start(QString::fromLocal8Bit(TERVANE_PANEL_PATH), {});
    QVERIFY(m_panel->waitForStarted());
    // The window must be up before the tree is read, or the snapshot could lack its controls.
    QVERIFY(m_x->waitForWindow(title) != 0);

    QString error;
    m_tree = m_access->tree(m_panel->processId(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!m_tree.isEmpty());
}

void tst_E2EAccessibility::cleanupTestCase()
{
    // Qt Test runs this even when initTestCase() failed part way, so the panel may not exist.
    if (m_panel && m_panel->state() != QProcess::NotRunning) {
        const QList<quint32> windows = m_x->visibleWindows(title);
        // A close request lets the panel shut down by itself. With no window to ask, the wait runs
        // out after ten seconds and the panel is killed.
        if (!windows.isEmpty())
            m_x->requestClose(windows.constFirst());
        if (!m_panel->waitForFinished(10000)) {
            m_panel->kill();
            m_panel->waitForFinished();
        }
    }
    // The panel goes first because it uses the three others, and the X session last because the
    // accessibility bus was set up from its environment.
    m_panel.reset();
    m_board.reset();
    m_access.reset();
    m_x.reset();
}

void tst_E2EAccessibility::everyControlHasItsRoleNameAndStates_data()
{
    QTest::addColumn<ExpectedObject>("expected");
    // The row's tag joins role and name, so a role "label" with the name "Temp:" would fail as
    // "label Temp:".
    for (const ExpectedObject &object : ExpectedPanelObjects())
        QTest::newRow(qPrintable(object.role + u' ' + object.name)) << object;
}

void tst_E2EAccessibility::everyControlHasItsRoleNameAndStates()
{
    QFETCH(ExpectedObject, expected);
    CheckObject(m_tree, expected);
}

void tst_E2EAccessibility::everythingToReadOrWorkIsNamed()
{
    CheckEverythingToReadOrWorkIsNamed(m_tree);
}

void tst_E2EAccessibility::decorationStaysOutOfTheTree()
{
    CheckDecorationStaysOut(m_tree);
}

void tst_E2EAccessibility::actionsDriveTheBoardAndItsReportsAreHeard()
{
    CheckActionsDriveTheBoardAndReportsAreHeard(*m_access, m_panel->processId(), *m_board);
}

void tst_E2EAccessibility::walkingUpFromTheFocusRetracesTheTree()
{
    // Tab takes the keyboard focus to the port choice.
    m_x->pressKey(m_x->waitForWindow(title), u"Tab"_s);
    CheckWalkUpFromFocusRetracesTheTree(*m_access, m_panel->processId());
}

// The test needs no GUI application of its own, as the windows belong to the panel's process.
QTEST_GUILESS_MAIN(tst_E2EAccessibility)
#include "tst_e2e_accessibility.moc"
