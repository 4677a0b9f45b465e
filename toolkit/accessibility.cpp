#include "toolkit/accessibility.h"

#include "toolkit/customcontrol.h"
#include "toolkit/decoration.h"
#include "toolkit/formaccessible.h"

#include <QAccessible>

namespace {

QAccessibleInterface *toolkitFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (QAccessibleInterface *form = TFormAccessible::create(className, object))
        return form;
    if (QAccessibleInterface *container = CreateContainerAccessible(className, object))
        return container;
    if (auto *control = qobject_cast<TCustomControl *>(object))
        return control->createAccessibleInterface();
    return nullptr;
}

} // namespace

void InstallToolkitAccessibility()
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(&toolkitFactory);
        return true;
    }();
}
