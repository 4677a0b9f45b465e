#pragma once

#include "accessibilitysession.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class PtyBoard;

// The panel's controls as a screen reader finds them at start: role and
// name as AT-SPI gives them, states each has and lacks, its actions and its
// relations.
struct ExpectedObject {
    QString role;
    QString name;
    QStringList states;
    QStringList absentStates;
    QStringList actions;
    QStringList relations;
};
Q_DECLARE_METATYPE(ExpectedObject)

QList<ExpectedObject> expectedPanelObjects();

// What the tests on X11 and on Wayland check of the panel's tree; each
// fails the running test function with QTest's macros.

// The object with the expected role and name is there with those states,
// actions and relations.
void checkObject(const QList<AccessibilitySession::Object> &tree, const ExpectedObject &expected);
// Every object a screen reader reads out or lets the user work has a name.
void checkEverythingToReadOrWorkIsNamed(const QList<AccessibilitySession::Object> &tree);
// No bevel is left: every filler holds something, and the client area holds
// the 24 controls that are not bevels.
void checkDecorationStaysOut(const QList<AccessibilitySession::Object> &tree);
// Chooses Com1, presses Connect and On Relay2 by their actions, sees "2"
// reach the board and hears Input2 checked when the board reports input 2
// on, and unchecked when it reports it off.
void checkActionsDriveTheBoardAndReportsAreHeard(
    AccessibilitySession &access, qint64 pid, PtyBoard &board);
// Walking up from the item of the port choice that has the focus reaches
// the application through the objects that walking down the tree meets on
// the way to it, each listed by its parent where it says it is.
void checkWalkUpFromFocusRetracesTheTree(const AccessibilitySession &access, qint64 pid);

// The object of the tree with this role and name, or null.
const AccessibilitySession::Object *findObject(
    const QList<AccessibilitySession::Object> &tree, const QString &role, const QString &name);
