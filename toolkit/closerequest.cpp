/*
 * Sends the application object a synchronous event, whose result decides who handles the close
 * request.
 */
#include "toolkit/closerequest.h"

#include <QApplication>

QEvent::Type EndProgramEventType()
{
    // A second registration would yield a different type, so the static keeps one.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool EndOnCloseRequestWhileBoxOpen(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    QCoreApplication *app = QCoreApplication::instance();
    if (!modal || modal == window || !app)
        return false;
    QEvent request(EndProgramEventType());
    return QCoreApplication::sendEvent(app, &request);
}
