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
constexpr int waitMs = 15000;

// Roles a screen reader reads out or lets the user work.
const QStringList readableRoles { u"push button"_s, u"label"_s, u"check box"_s, u"radio button"_s,
    u"panel"_s, u"frame"_s };

} // namespace

Q_DECLARE_METATYPE(ExpectedObject)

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

private:
    std::unique_ptr<AccessibilitySession> m_access;
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<QProcess> m_panel;
    QList<AccessibilitySession::Object> m_tree;
};

void tst_E2EAccessibility::initTestCase()
{
    m_access = std::make_unique<AccessibilitySession>();
    QVERIFY2(m_access->isValid(), qPrintable(m_access->errorString()));
    m_x = std::make_unique<XSession>();
    QVERIFY(m_x->isValid());
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());

    QProcessEnvironment environment = m_access->environment(m_x->environment());
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    m_panel = std::make_unique<QProcess>();
    m_panel->setProcessEnvironment(environment);
    m_panel->setProcessChannelMode(QProcess::ForwardedChannels);
    m_panel->start(QString::fromLocal8Bit(TERVANE_PANEL_PATH), {});
    QVERIFY(m_panel->waitForStarted());
    QVERIFY(m_x->waitForWindow(title) != 0);

    QString error;
    m_tree = m_access->tree(m_panel->processId(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!m_tree.isEmpty());
}

void tst_E2EAccessibility::cleanupTestCase()
{
    if (m_panel && m_panel->state() != QProcess::NotRunning) {
        const QList<quint32> windows = m_x->visibleWindows(title);
        if (!windows.isEmpty())
            m_x->requestClose(windows.constFirst());
        if (!m_panel->waitForFinished(10000)) {
            m_panel->kill();
            m_panel->waitForFinished();
        }
    }
    m_panel.reset();
    m_board.reset();
    m_x.reset();
    m_access.reset();
}

void tst_E2EAccessibility::everyControlHasItsRoleNameAndStates_data()
{
    QTest::addColumn<ExpectedObject>("expected");
    for (const ExpectedObject &object : ExpectedPanelObjects())
        QTest::newRow(qPrintable(object.role + u' ' + object.name)) << object;
}

void tst_E2EAccessibility::everyControlHasItsRoleNameAndStates()
{
    QFETCH(ExpectedObject, expected);
    const AccessibilitySession::Object *object = FindObject(m_tree, expected.role, expected.name);
    QVERIFY2(object, qPrintable(u"no %1 named \"%2\""_s.arg(expected.role, expected.name)));
    for (const QString &state : expected.states)
        QVERIFY2(object->states.contains(state), qPrintable(object->states.join(u' ')));
    for (const QString &state : expected.absentStates)
        QVERIFY2(!object->states.contains(state), qPrintable(object->states.join(u' ')));
    QCOMPARE(object->actions, expected.actions);
    QCOMPARE(object->relations, expected.relations);
}

void tst_E2EAccessibility::everythingToReadOrWorkIsNamed()
{
    int checked = 0;
    for (const AccessibilitySession::Object &object : std::as_const(m_tree)) {
        if (!object.actions.isEmpty() || readableRoles.contains(object.role)) {
            QVERIFY2(!object.name.trimmed().isEmpty(),
                qPrintable(u"an unnamed %1 with actions [%2]"_s.arg(
                    object.role, object.actions.join(u", "_s))));
            ++checked;
        }
    }
    // Eleven buttons, eight labels, the group and its five items, four LEDs.
    QCOMPARE(checked, 29);
}

void tst_E2EAccessibility::decorationStaysOutOfTheTree()
{
    // A filler is a container here; an empty one would be a bevel.
    for (const AccessibilitySession::Object &object : std::as_const(m_tree)) {
        if (object.role == u"filler"_s)
            QVERIFY2(object.children > 0, qPrintable(object.name));
    }
    // The client area holds the 24 controls that are not bevels.
    const AccessibilitySession::Object *status = FindObject(m_tree, u"label"_s, u"Status:"_s);
    QVERIFY(status);
    const QList<int> clientPath = status->path.mid(0, status->path.size() - 1);
    int controls = 0;
    for (const AccessibilitySession::Object &object : std::as_const(m_tree)) {
        if (object.path.size() == clientPath.size() + 1
            && object.path.mid(0, clientPath.size()) == clientPath)
            ++controls;
    }
    QCOMPARE(controls, 24);
}

void tst_E2EAccessibility::actionsDriveTheBoardAndItsReportsAreHeard()
{
    const qint64 pid = m_panel->processId();
    QVERIFY(m_access->startWatching(pid));
    QString error;
    QVERIFY2(
        m_access->act(pid, u"radio button"_s, u"Com1"_s, u"Toggle"_s, &error), qPrintable(error));
    QVERIFY2(
        m_access->act(pid, u"push button"_s, u"Connect"_s, u"Press"_s, &error), qPrintable(error));
    // The status line's new text is heard as a name change.
    QVERIFY(m_access->waitForEvent({ u"name"_s, u"Connected: Com1"_s, false }, waitMs));

    QVERIFY2(m_access->act(pid, u"push button"_s, u"On Relay2"_s, u"Press"_s, &error),
        qPrintable(error));
    QCOMPARE(m_board->received(1, waitMs), QByteArray("2"));

    // Input 2 on: LED2 lights, and the screen reader hears Input2 checked.
    m_board->send("B");
    QVERIFY(m_access->waitForEvent({ u"checked"_s, u"Input2"_s, true }, waitMs));
    const QList<AccessibilitySession::Object> tree = m_access->tree(pid, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const AccessibilitySession::Object *led2 = FindObject(tree, u"check box"_s, u"Input2"_s);
    QVERIFY(led2);
    QVERIFY(led2->states.contains(u"checked"_s));
    const AccessibilitySession::Object *led1 = FindObject(tree, u"check box"_s, u"Input1"_s);
    QVERIFY(led1);
    QVERIFY(!led1->states.contains(u"checked"_s));
    // Input 2 off again.
    m_board->send("F");
    QVERIFY(m_access->waitForEvent({ u"checked"_s, u"Input2"_s, false }, waitMs));
    m_access->stopWatching();
    // The speed buttons were worked without ever taking the focus.
    const AccessibilitySession::Object *connect = FindObject(tree, u"push button"_s, u"Connect"_s);
    QVERIFY(connect);
    QVERIFY(!connect->states.contains(u"focused"_s));
}

QTEST_GUILESS_MAIN(tst_E2EAccessibility)
#include "tst_e2e_accessibility.moc"
