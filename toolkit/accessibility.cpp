/*
 * Passes Qt's accessibility queries for widgets to the registered makers in turn; the first to
 * return an interface wins, so the order of registration matters.
 */
#include "toolkit/accessibility.h"

#include <QList>

namespace {

QList<QAccessible::InterfaceFactory> &makers()
{
    // Built on first use, so a maker may be added even during static initialisation.
    static QList<QAccessible::InterfaceFactory> added;
    return added;
}

QAccessibleInterface *toolkitFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    for (const QAccessible::InterfaceFactory maker : makers()) {
        if (QAccessibleInterface *made = maker(className, object))
            return made;
    }
    return nullptr;
}

} // namespace

void AddAccessibleMaker(QAccessible::InterfaceFactory maker)
{
    QList<QAccessible::InterfaceFactory> &added = makers();
    if (added.contains(maker))
        return;
    if (added.isEmpty())
        QAccessible::installFactory(&toolkitFactory);
    added.append(maker);
}
