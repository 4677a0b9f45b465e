/*
 * Checks what a screen reader gets from the panel over AT-SPI. The expected objects describe the
 * panel before a port is chosen, and the checks of names, states and decoration compare a tree
 * that the caller has already read. The checks of actions and of the focus talk to the running
 * panel through the session and read trees of their own. A failing QVERIFY or QCOMPARE returns
 * only from the check it is in, so a caller that must not go on afterwards has to ask
 * QTest::currentTestFailed().
 */
#include "paneltree.h"

#include "ptyboard.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 15000;

// Roles a screen reader reads out or lets the user work.
const QStringList readableRoles { u"push button"_s, u"label"_s, u"check box"_s, u"radio button"_s,
    u"panel"_s, u"frame"_s };

} // namespace

QList<ExpectedObject> expectedPanelObjects()
{
    // Each entry gives the role, the name, the states that must be there, the states that must
    // not, the actions and the relations.
    QList<ExpectedObject> objects;
    // The window, named by its caption.
    objects.append({ u"frame"_s, u"Tervane Control"_s, { u"resizable"_s }, {}, {}, {} });
    // Speed buttons: named by their hint, worked by Press, never focused.
    for (const QString &hint :
        { u"Connect"_s, u"Disconnect"_s, u"Exit"_s, u"On Relay1"_s, u"Off Relay1"_s, u"On Relay2"_s,
            u"Off Relay2"_s, u"On Relay3"_s, u"Off Relay3"_s, u"On Relay4"_s, u"Off Relay4"_s })
        objects.append({ u"push button"_s, hint, { u"enabled"_s, u"showing"_s }, { u"focusable"_s },
            { u"Press"_s }, {} });
    // These two name each other in their relations, and the second is named by the status text
    // itself, so both entries hold only while the panel is disconnected.
    objects.append(
        { u"label"_s, u"Status:"_s, { u"showing"_s }, {}, {}, { u"label-for Disconnected"_s } });
    objects.append(
        { u"label"_s, u"Disconnected"_s, { u"showing"_s }, {}, {}, { u"labelled-by Status:"_s } });
    objects.append({ u"label"_s, u"Temp:"_s, { u"showing"_s }, {}, {}, {} });
    for (const QString &relay :
        { u"Relay1 Off"_s, u"Relay2 Off"_s, u"Relay3 Off"_s, u"Relay4 Off"_s })
        objects.append({ u"label"_s, relay, { u"showing"_s }, {}, {}, {} });
    // One label carries all four captions; names are compared exactly, so the runs of spaces
    // count.
    objects.append({ u"label"_s, u"Input1            Input2            Input3          Input4"_s,
        { u"showing"_s }, {}, {}, {} });
    // The group labels its items.
    objects.append({ u"panel"_s, u"Communication Port Setting"_s, { u"showing"_s }, {}, {},
        { u"label-for Com1"_s, u"label-for Com2"_s, u"label-for Com3"_s, u"label-for Com4"_s,
            u"label-for None"_s } });
    objects.append({ u"radio button"_s, u"None"_s, { u"checked"_s }, {}, { u"Toggle"_s },
        { u"labelled-by Communication Port Setting"_s } });
    for (const QString &port : { u"Com1"_s, u"Com2"_s, u"Com3"_s, u"Com4"_s })
        objects.append({ u"radio button"_s, port, {}, { u"checked"_s }, { u"Toggle"_s },
            { u"labelled-by Communication Port Setting"_s } });
    // The input LEDs: read-only check boxes, unlit at start.
    for (const QString &input : { u"Input1"_s, u"Input2"_s, u"Input3"_s, u"Input4"_s })
        objects.append({ u"check box"_s, input, { u"read-only"_s, u"showing"_s },
            { u"checked"_s, u"focusable"_s }, {}, {} });
    return objects;
}

// The pointer leads into the given list and is good only while that list lives unchanged. Of
// several objects with the same role and name, the first is returned.
const AccessibilitySession::Object *findObject(
    const QList<AccessibilitySession::Object> &tree, const QString &role, const QString &name)
{
    for (const AccessibilitySession::Object &object : tree) {
        if (object.role == role && object.name == name)
            return &object;
    }
    return nullptr;
}

void checkObject(const QList<AccessibilitySession::Object> &tree, const ExpectedObject &expected)
{
    const AccessibilitySession::Object *object = findObject(tree, expected.role, expected.name);
    QVERIFY2(object, qPrintable(u"no %1 named \"%2\""_s.arg(expected.role, expected.name)));
    for (const QString &state : expected.states)
        QVERIFY2(object->states.contains(state), qPrintable(object->states.join(u' ')));
    for (const QString &state : expected.absentStates)
        QVERIFY2(!object->states.contains(state), qPrintable(object->states.join(u' ')));
    // Whether an item the keyboard reaches offers SetFocus differs between
    // platforms; what the user works it with does not.
    QStringList actions = object->actions;
    actions.removeAll(u"SetFocus"_s);
    // Lists are equal only in the same order, so the expected actions and relations must be
    // written in the order the tree gives them.
    QCOMPARE(actions, expected.actions);
    QCOMPARE(object->relations, expected.relations);
}

void checkEverythingToReadOrWorkIsNamed(const QList<AccessibilitySession::Object> &tree)
{
    // Counted so that a tree with objects missing, or an empty one, cannot pass just because
    // nothing unnamed was met.
    int checked = 0;
    for (const AccessibilitySession::Object &object : tree) {
        // Either reason is enough: an object with an action needs a name even when its role is not
        // among the readable ones.
        if (!object.actions.isEmpty() || readableRoles.contains(object.role)) {
            QVERIFY2(!object.name.trimmed().isEmpty(),
                qPrintable(u"an unnamed %1 with actions [%2]"_s.arg(
                    object.role, object.actions.join(u", "_s))));
            ++checked;
        }
    }
    // The window, eleven buttons, eight labels, the group and its five items,
    // four LEDs.
    QCOMPARE(checked, 30);
}

void checkDecorationStaysOut(const QList<AccessibilitySession::Object> &tree)
{
    // A filler is a container here; an empty one would be a bevel.
    for (const AccessibilitySession::Object &object : tree) {
        if (object.role == u"filler"_s)
            QVERIFY2(object.children > 0, qPrintable(object.name));
    }
    // The client area holds the 24 controls that are not bevels.
    const AccessibilitySession::Object *status = findObject(tree, u"label"_s, u"Status:"_s);
    QVERIFY(status);
    // The status label lies directly in the client area, so its path without the last index is the
    // client area's. A label at 0, 0, 7 would give 0, 0.
    const QList<int> clientPath = status->path.mid(0, status->path.size() - 1);
    int controls = 0;
    for (const AccessibilitySession::Object &object : tree) {
        // Only direct children count: the path is one index longer and begins with the client
        // area's. The radio buttons lie deeper, inside their group, so the 24 are eleven buttons,
        // eight labels, the group and four LEDs.
        if (object.path.size() == clientPath.size() + 1
            && object.path.mid(0, clientPath.size()) == clientPath)
            ++controls;
    }
    QCOMPARE(controls, 24);
}

void checkActionsDriveTheBoardAndReportsAreHeard(
    AccessibilitySession &access, qint64 pid, PtyBoard &board)
{
    // Listening starts before the first action, so that no change it causes is missed.
    QVERIFY(access.startWatching(pid));
    QString error;
    QVERIFY2(access.act(pid, u"radio button"_s, u"Com1"_s, u"Toggle"_s, &error), qPrintable(error));
    QVERIFY2(
        access.act(pid, u"push button"_s, u"Connect"_s, u"Press"_s, &error), qPrintable(error));
    // The status line's new text is heard as a name change.
    QVERIFY(access.waitForEvent({ u"name"_s, u"Connected: Com1"_s, false }, waitMs));

    // Pressed only after the status has changed to connected, so that the relay's byte has an open
    // port to go to.
    QVERIFY2(
        access.act(pid, u"push button"_s, u"On Relay2"_s, u"Press"_s, &error), qPrintable(error));
    QCOMPARE(board.received(1, waitMs), QByteArray("2"));

    // Input 2 on: LED2 lights, and the screen reader hears Input2 checked.
    board.send("B");
    QVERIFY(access.waitForEvent({ u"checked"_s, u"Input2"_s, true }, waitMs));
    // Read while input 2 is still on; after the next report LED2 would no longer be checked.
    const QList<AccessibilitySession::Object> tree = access.tree(pid, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const AccessibilitySession::Object *led2 = findObject(tree, u"check box"_s, u"Input2"_s);
    QVERIFY(led2);
    QVERIFY(led2->states.contains(u"checked"_s));
    const AccessibilitySession::Object *led1 = findObject(tree, u"check box"_s, u"Input1"_s);
    QVERIFY(led1);
    // Shows that the report lit its own LED and not the neighbouring one.
    QVERIFY(!led1->states.contains(u"checked"_s));
    // Input 2 off again.
    board.send("F");
    QVERIFY(access.waitForEvent({ u"checked"_s, u"Input2"_s, false }, waitMs));
    access.stopWatching();
    // The speed buttons were worked without ever taking the focus.
    const AccessibilitySession::Object *connect = findObject(tree, u"push button"_s, u"Connect"_s);
    // Uses the tree read above, which was taken after all three presses.
    QVERIFY(connect);
    QVERIFY(!connect->states.contains(u"focused"_s));
}

void checkWalkUpFromFocusRetracesTheTree(const AccessibilitySession &access, qint64 pid)
{
    QString error;
    const QList<AccessibilitySession::Ancestor> up = access.walkUpFromFocus(pid, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The fixed positions below, at(1) and at(size() - 2), need a list this long, as at() takes no
    // index outside it.
    QVERIFY(up.size() >= 3);
    QCOMPARE(up.constFirst().role, u"radio button"_s);
    QCOMPARE(up.at(1).role, u"panel"_s);
    QCOMPARE(up.at(1).name, u"Communication Port Setting"_s);
    QCOMPARE(up.at(up.size() - 2).role, u"frame"_s);
    QCOMPARE(up.at(up.size() - 2).name, u"Tervane Control"_s);
    QCOMPARE(up.constLast().role, u"application"_s);

    // The child indices from the application down, read on the way up.
    QList<int> path;
    // Starts below the application, which has no parent to be listed in, and goes down to the
    // focused object. If the indices on the way up were 2, 3, 0, 0 and then the application, the
    // path becomes 0, 0, 3, 2.
    for (qsizetype step = up.size() - 2; step >= 0; --step) {
        const AccessibilitySession::Ancestor &object = up.at(step);
        QVERIFY2(object.listed,
            qPrintable(
                u"the %1 \"%2\" is not child %3 of its parent"_s.arg(object.role, object.name)
                    .arg(object.index)));
        path.append(object.index);
    }
    // Walking down by those indices meets the same objects.
    const QList<AccessibilitySession::Object> tree = access.tree(pid, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (qsizetype depth = 0; depth < up.size(); ++depth) {
        // Depth 0 gives the empty path, the application itself, and the last depth the whole path
        // to the focused object.
        const QList<int> down = path.mid(0, depth);
        const auto object = std::find_if(tree.cbegin(), tree.cend(),
            [&down](const AccessibilitySession::Object &object) { return object.path == down; });
        QVERIFY(object != tree.cend());
        // The walk runs the other way round: with five objects, depth 0 is compared with entry 4
        // and depth 4 with entry 0.
        const AccessibilitySession::Ancestor &expected = up.at(up.size() - 1 - depth);
        QCOMPARE(object->role, expected.role);
        QCOMPARE(object->name, expected.name);
        if (depth == up.size() - 1)
            QVERIFY2(object->states.contains(u"focused"_s), qPrintable(object->states.join(u' ')));
    }
}
