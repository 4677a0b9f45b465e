#pragma once

#include <QEvent>

class QWidget;

// The event a close request from the desktop sends to the application object
// when it must end the program at once. An application that takes it
// (TApplication) accepts it by returning true from event().
QEvent::Type EndProgramEventType();

// A close request from the desktop for one of the program's windows, as the
// platform layer sees it. Without a modal box Qt handles the request itself.
// While a box other than that window is open, Qt either drops the request
// (X11) or closes the window alone and leaves the box's event loop running
// (Wayland); so then the program ends at once, also while a notice or an
// error report is open. Returns whether it did: an application object that
// does not take EndProgramEventType leaves close requests to Qt.
bool EndOnCloseRequestWhileBoxOpen(const QWidget *window);
