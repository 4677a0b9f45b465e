#pragma once

#include <memory>

class QAbstractNativeEventFilter;

// On X11 a window manager asks a window to close with a WM_DELETE_WINDOW
// message. Qt drops that message for a window that a modal box blocks, so a
// close request made while a notice or an error report is open would be
// lost. This filter hands such a request to a TForm to the close-request
// rule (EndOnCloseRequestWhileBoxOpen); requests Qt acts on itself pass
// through.
// Returns null when the application does not run on X11.
std::unique_ptr<QAbstractNativeEventFilter> CreateX11CloseRequestFilter();
