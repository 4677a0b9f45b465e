#pragma once

#include "desktopsession.h"

#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

// One desktop surface as the compositor sees it: geometry in global logical
// pixels (the window's own geometry, without shadows), whether it is on
// screen (a minimised window is not) and whether it has the focus.
struct WaylandWindow {
    qint64 pid = 0;
    QRect geometry;
    bool shown = false;
    bool activated = false;
    QString appId;
    QString title;
};

// A private headless Weston for tests, in a runtime folder of its own, with
// our control module loaded: the test moves and clicks its pointer, types on
// its keyboard, lists the windows, asks a client's windows to close as a
// taskbar would, and takes screenshots through weston-screenshooter.
class WestonSession : public DesktopSession {
public:
    explicit WestonSession(int scale = 1);
    // The compositor that already runs in this folder (a ctest fixture's);
    // it is left running.
    static std::unique_ptr<WestonSession> running(const QString &runtimeDir);
    ~WestonSession() override;
    WestonSession(const WestonSession &) = delete;
    WestonSession &operator=(const WestonSession &) = delete;

    bool isValid() const override { return m_valid; }
    int scale() const { return m_scale; }
    QString runtimeDir() const { return m_runtimeDir; }
    // What a client needs to run on this compositor, on Qt's Wayland platform.
    QProcessEnvironment environment() const override;
    // Without QT_QPA_PLATFORM: WAYLAND_DISPLAY alone makes a Wayland client.
    QProcessEnvironment panelEnvironment() const override;

    QList<WaylandWindow> windows() const;
    QList<WaylandWindow> windowsOf(qint64 pid) const;
    // Waits for a shown window of that process with this exact title.
    WaylandWindow waitForWindow(qint64 pid, const QString &title, int timeoutMs = 20000) const;
    bool waitForShownWindow(qint64 pid, const QString &title, int timeoutMs) const override;

    void moveMouse(QPoint global) const;
    void press(QPoint global) const;
    void release(QPoint global) const;
    // A move or resize that a client asked for holds the pointer.
    bool pointerGrabbed() const;
    void click(QPoint global) const;
    // An evdev key code (KEY_ENTER is 28), pressed and released.
    void typeKey(int code) const;
    // Sends xdg_toplevel.close to the process's windows with this title.
    bool requestClose(qint64 pid, const QString &title) const override;
    // The compositor gives the keyboard to the window it mapped last.
    void typeTab(qint64 pid, const QString &title) const override;
    void typeReturn(qint64 pid, const QString &title) const override;

    // The whole output, in device pixels (scale times the logical size).
    QImage screenshot() const;

    // Through the process's shown window with that title, whose geometry
    // holds the frame the panel draws itself (frameMargins()); the pointer
    // goes beside the window.
    QRect shownWindowGeometry(qint64 pid, const QString &title) const override;
    void clickAt(qint64 pid, const QString &title, QPoint client) const override;
    QImage clientAreaShot(qint64 pid, const QString &title) const override;
    void movePointerOff(qint64 pid, const QString &title) const override;
    void movePointerTo(qint64 pid, const QString &title, QPoint client) const override;
    // Qt shows a hint as a popup, which xdg-shell gives no title.
    QList<OtherWindow> otherShownWindows(qint64 pid, const QString &title) const override;
    // The panel's own frame around a client area on Wayland: a 4-pixel
    // sizing frame on every side and a 19-pixel caption bar inside its top.
    static QMargins frameMargins() { return QMargins(4, 4 + 19, 4, 4); }

private:
    // Sends one request; true when the compositor answered "ok".
    bool request(const QString &line, QStringList *answer = nullptr) const;

    WestonSession(const QString &runtimeDir, int scale);

    int m_scale;
    QString m_runtimeDir;
    bool m_valid = false;
    bool m_owned = true;
};
