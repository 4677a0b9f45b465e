#pragma once

class QWidget;

// A close request from the desktop for one of the program's windows, as the
// platform layer sees it. Without a modal box Qt handles the request itself.
// While a box other than that window is open, Qt either drops the request
// (X11) or closes the window alone and leaves the box's event loop running
// (Wayland); so then the program ends at once, also while a notice or an
// error report is open. Returns whether it did.
bool EndOnCloseRequestWhileBoxOpen(const QWidget *window);

// How the program ends at once; the application object sets it while it
// exists (TApplication::quitAtOnce). Without it, close requests are left to
// Qt.
using EndProgramHook = void (*)();
void SetEndProgramHook(EndProgramHook hook);
