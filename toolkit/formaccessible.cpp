#include "toolkit/formaccessible.h"

#include "toolkit/form.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

// The viewport as Qt's interface of a plain widget reads it, a child of the
// window.
class TFormViewportAccessible : public QAccessibleWidget {
public:
    explicit TFormViewportAccessible(TFormViewport *viewport)
        : QAccessibleWidget(viewport)
    {
    }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(widget()->window());
    }
};

// A scroll bar as Qt's interface of one reads it (its value, range and
// step), a child of the window. What it controls is the viewport that it
// scrolls: Qt's names the scroll area, which is not in the tree.
class TFormScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TFormScrollBarAccessible(TFormScrollBar *bar)
        : QAccessibleWidget(bar, QAccessible::ScrollBar)
    {
    }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(widget()->window());
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        const auto *form = qobject_cast<const TForm *>(widget()->window());
        if ((match & QAccessible::Controlled) && form)
            found.append({ QAccessible::queryAccessibleInterface(form->scrollArea()->viewport()),
                QAccessible::Controlled });
        return found;
    }

    QString text(QAccessible::Text text) const override
    {
        if (text == QAccessible::Value)
            return QString::number(bar()->value());
        return QAccessibleWidget::text(text);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant &value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    QScrollBar *bar() const { return static_cast<QScrollBar *>(widget()); }
};

} // namespace

QAccessibleInterface *TForm::accessibleInterfaceFor(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == "TForm"_L1)
        return new TFormAccessible(static_cast<TForm *>(object));
    if (className == QLatin1StringView(TFormViewport::staticMetaObject.className()))
        return new TFormViewportAccessible(static_cast<TFormViewport *>(object));
    if (className == QLatin1StringView(TFormScrollBar::staticMetaObject.className()))
        return new TFormScrollBarAccessible(static_cast<TFormScrollBar *>(object));
    return nullptr;
}

TFormAccessible::TFormAccessible(TForm *form)
    : QAccessibleWidget(form, QAccessible::Window)
{
}

QList<QWidget *> TFormAccessible::parts() const
{
    // What the window's scroll area shows, without the scroll area itself
    // (a frame of no meaning to the user) or the frame the window draws
    // around it on Wayland. A scroll bar is visible only while the area
    // shows it.
    const QScrollArea *area = static_cast<const TForm *>(widget())->scrollArea();
    QList<QWidget *> shown { area->viewport() };
    for (QScrollBar *bar : { area->horizontalScrollBar(), area->verticalScrollBar() }) {
        if (bar->isVisible())
            shown.append(bar);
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
    return child ? int(parts().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
}
