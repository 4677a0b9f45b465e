#include "toolkit/decoration.h"

#include "toolkit/accessibility.h"

#include <QAccessibleWidget>
#include <QList>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr char decorativeProperty[] = "tervaneDecorative";

// Qt's own interface of a plain widget, with its decorative children left
// out: the children that Qt lists, in Qt's order, less those.
class TContainerAccessible : public QAccessibleWidget {
public:
    explicit TContainerAccessible(QWidget *widget)
        : QAccessibleWidget(widget)
    {
    }

    int childCount() const override { return int(listedChildren().size()); }
    QAccessibleInterface *child(int index) const override { return listedChildren().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(listedChildren().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

private:
    QList<QAccessibleInterface *> listedChildren() const
    {
        QList<QAccessibleInterface *> children;
        const int count = QAccessibleWidget::childCount();
        for (int index = 0; index < count; ++index) {
            QAccessibleInterface *child = QAccessibleWidget::child(index);
            if (child && !IsDecorative(child->object()))
                children.append(child);
        }
        return children;
    }
};

} // namespace

QAccessibleInterface *CreateContainerAccessible(const QString &className, QObject *object)
{
    // Only plain widgets: every widget class of Qt's own with children of
    // its own meaning (a group box, a scroll area) keeps Qt's interface.
    if (className == "QWidget"_L1 && object && object->isWidgetType())
        return new TContainerAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void MarkDecorative(QWidget *widget)
{
    AddAccessibleMaker(&CreateContainerAccessible);
    widget->setProperty(decorativeProperty, true);
}

bool IsDecorative(const QObject *object)
{
    return object && object->property(decorativeProperty).toBool();
}
