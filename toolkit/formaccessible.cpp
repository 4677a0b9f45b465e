#include "toolkit/formaccessible.h"

#include "toolkit/form.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface *formFactory(const QString &className, QObject *object)
{
    if (className == "TForm"_L1 && object && object->isWidgetType())
        return new TFormAccessible(static_cast<TForm *>(object));
    return nullptr;
}

} // namespace

TFormAccessible::TFormAccessible(TForm *form)
    : QAccessibleWidget(form, QAccessible::Window)
{
}

void TFormAccessible::install()
{
    QAccessible::installFactory(&formFactory);
}

QList<QWidget *> TFormAccessible::parts() const
{
    // What the window's scroll area shows, without the scroll area itself
    // (a frame of no meaning to the user) or the frame the window draws
    // around it on Wayland.
    const QScrollArea *area = static_cast<const TForm *>(widget())->scrollArea();
    QList<QWidget *> shown { area->viewport() };
    for (const QScrollBar *bar : { area->horizontalScrollBar(), area->verticalScrollBar() }) {
        // Qt keeps each scroll bar in a container of its own.
        if (bar->isVisible() && bar->parentWidget() && bar->parentWidget() != area)
            shown.append(bar->parentWidget());
    }
    return shown;
}

int TFormAccessible::childCount() const
{
    return int(parts().size());
}

QAccessibleInterface *TFormAccessible::child(int index) const
{
    return QAccessible::queryAccessibleInterface(parts().value(index));
}

int TFormAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return int(parts().indexOf(qobject_cast<QWidget *>(child->object())));
}
