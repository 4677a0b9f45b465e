#pragma once

class QWidget;

// Tells an X11 window manager, through the window's Motif hints, to give the
// window a caption bar with its title and a sizing frame but no window menu
// and no minimise or maximise button, while its close, minimise, maximise,
// move and resize commands all stay allowed.
//
// Qt's window flags cannot ask for that: Qt ties each button's decoration to
// its function, and a title without buttons (Qt::CustomizeWindowHint with
// Qt::WindowTitleHint alone) allows only move and resize, so window managers
// that honour the functions refuse Alt+F4, the taskbar's close and
// minimise. Qt writes the hints from the window flags whenever it creates
// the native window or the flags change; call this again after each. Does
// nothing when the application does not run on X11 or the window has no
// native window yet.
void SetX11CaptionWithoutButtons(const QWidget *window);
