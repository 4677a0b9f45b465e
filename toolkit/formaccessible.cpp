#include "toolkit/formaccessible.h"

#include "toolkit/form.h"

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
    const auto *form = static_cast<const TForm *>(widget());
    QList<QWidget *> shown { form->viewport() };
    for (const QScrollBar *bar : { form->horizontalScrollBar(), form->verticalScrollBar() }) {
        // Qt keeps each scroll bar in a container of its own.
        if (bar->isVisible() && bar->parentWidget() && bar->parentWidget() != form)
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
