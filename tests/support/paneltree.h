#pragma once

#include "accessibilitysession.h"

#include <QList>
#include <QString>
#include <QStringList>

// The panel's controls as a screen reader finds them at start: role and
// name as AT-SPI gives them, states each has and lacks, its actions and its
// relations. Shared by the tests on X11 and on Wayland.
struct ExpectedObject {
    QString role;
    QString name;
    QStringList states;
    QStringList absentStates;
    QStringList actions;
    QStringList relations;
};

inline QList<ExpectedObject> ExpectedPanelObjects()
{
    using namespace Qt::StringLiterals;
    QList<ExpectedObject> objects;
    // Speed buttons: named by their hint, worked by Press, never focused.
    for (const QString &hint :
        { u"Connect"_s, u"Disconnect"_s, u"Exit"_s, u"On Relay1"_s, u"Off Relay1"_s, u"On Relay2"_s,
            u"Off Relay2"_s, u"On Relay3"_s, u"Off Relay3"_s, u"On Relay4"_s, u"Off Relay4"_s })
        objects.append({ u"push button"_s, hint, { u"enabled"_s, u"showing"_s }, { u"focusable"_s },
            { u"Press"_s }, {} });
    objects.append(
        { u"label"_s, u"Status:"_s, { u"showing"_s }, {}, {}, { u"label-for Disconnected"_s } });
    objects.append(
        { u"label"_s, u"Disconnected"_s, { u"showing"_s }, {}, {}, { u"labelled-by Status:"_s } });
    objects.append({ u"label"_s, u"Temp:"_s, { u"showing"_s }, {}, {}, {} });
    for (const QString &relay :
        { u"Relay1 Off"_s, u"Relay2 Off"_s, u"Relay3 Off"_s, u"Relay4 Off"_s })
        objects.append({ u"label"_s, relay, { u"showing"_s }, {}, {}, {} });
    objects.append({ u"label"_s, u"Input1            Input2            Input3          Input4"_s,
        { u"showing"_s }, {}, {}, {} });
    // The group labels its items.
    objects.append({ u"panel"_s, u"Communication Port Setting"_s, { u"showing"_s }, {}, {},
        { u"label-for Com1"_s, u"label-for Com2"_s, u"label-for Com3"_s, u"label-for Com4"_s,
            u"label-for None"_s } });
    objects.append({ u"radio button"_s, u"None"_s, { u"checked"_s, u"focusable"_s }, {},
        { u"Toggle"_s, u"SetFocus"_s }, { u"labelled-by Communication Port Setting"_s } });
    for (const QString &port : { u"Com1"_s, u"Com2"_s, u"Com3"_s, u"Com4"_s })
        objects.append({ u"radio button"_s, port, { u"focusable"_s }, { u"checked"_s },
            { u"Toggle"_s, u"SetFocus"_s }, { u"labelled-by Communication Port Setting"_s } });
    // The input LEDs: read-only check boxes, unlit at start.
    for (const QString &input : { u"Input1"_s, u"Input2"_s, u"Input3"_s, u"Input4"_s })
        objects.append({ u"check box"_s, input, { u"read-only"_s, u"showing"_s },
            { u"checked"_s, u"focusable"_s }, {}, {} });
    return objects;
}

// The object of the tree with this role and name, or null.
inline const AccessibilitySession::Object *FindObject(
    const QList<AccessibilitySession::Object> &tree, const QString &role, const QString &name)
{
    for (const AccessibilitySession::Object &object : tree) {
        if (object.role == role && object.name == name)
            return &object;
    }
    return nullptr;
}
