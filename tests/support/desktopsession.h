#pragma once

#include <QProcessEnvironment>
#include <QString>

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
};
