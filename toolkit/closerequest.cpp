#include "toolkit/closerequest.h"

#include "toolkit/application.h"

bool EndOnCloseRequestWhileBoxOpen(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window)
        return false;
    TApplication *app = TApplication::instance();
    if (!app)
        return false;
    app->quitAtOnce();
    return true;
}
