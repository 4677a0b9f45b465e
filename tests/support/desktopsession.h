#pragma once

#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

class QImage;

// What the tests that run the real panel on either desktop need of it: an
// X session (XSession) or a Wayland compositor's (WestonSession). Each
// finds a program's window, asks it to close and types into it its own way.
class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // The server or compositor and its session's buses are up.
    virtual bool isValid() const = 0;
    // What a program needs to run in this session.
    virtual QProcessEnvironment environment() const = 0;
    // What the panel starts with: as a program that the desktop starts, with
    // no platform chosen beyond what the session offers where the desktop
    // leaves the choice to Qt.
    virtual QProcessEnvironment panelEnvironment() const { return environment(); }

    // Waits until a window of that process with this exact title is shown.
    virtual bool waitForShownWindow(qint64 pid, const QString &title, int timeoutMs) const = 0;
    // Asks the process's windows with this title to close, as a taskbar's
    // close does.
    virtual bool requestClose(qint64 pid, const QString &title) const = 0;
    // Types Tab into that window, as the keyboard does.
    virtual void typeTab(qint64 pid, const QString &title) const = 0;
    // Types Return into that window, as the keyboard does.
    virtual void typeReturn(qint64 pid, const QString &title) const = 0;

    // The place and outside size of that shown window as the desktop has it,
    // in logical pixels, or an empty rectangle when none is shown. Under a
    // bare X server that is Qt's own window, its client area; on Wayland the
    // window holds the frame that the panel draws around its client area.
    virtual QRect shownWindowGeometry(qint64 pid, const QString &title) const = 0;
    // Clicks the left button at a point of that window's client area.
    virtual void clickAt(qint64 pid, const QString &title, QPoint client) const = 0;
    // That window's client area as the screen shows it, in device pixels.
    virtual QImage clientAreaShot(qint64 pid, const QString &title) const = 0;
    // Moves the pointer off that window (anywhere when none is shown), so
    // that nothing in it shows the pointer over it.
    virtual void movePointerOff(qint64 pid, const QString &title) const = 0;
    // Rests the pointer at a point of that window's client area, as a hand
    // on the mouse does before it clicks.
    virtual void movePointerTo(qint64 pid, const QString &title, QPoint client) const = 0;

    // A shown window of the process beside the one named: its place and
    // outside size relative to the top left corner of that window's client
    // area, in logical pixels, and whether the desktop has it as a hint.
    struct OtherWindow {
        QRect place;
        bool hint = false;
    };
    // The process's shown windows other than that one, as they are now.
    virtual QList<OtherWindow> otherShownWindows(qint64 pid, const QString &title) const = 0;
};
