#pragma once

#include "desktopsession.h"

#include <QImage>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

struct xcb_connection_t;

// A private X session for end-to-end tests, set up as a desktop's is: an X
// server (Xvfb) with a D-Bus session bus and the accessibility bus on it,
// and what the tests do to the real panel in it: start it, find its window,
// click at client coordinates with xdotool, take screenshots and ask the
// window to close as a window manager would.
//
// The server never resets under a test: it runs with -noreset, and the
// session holds a connection to it from the moment it answers. Every process
// started in the session (through environment(), by the bus or by the window
// manager) carries the session's mark in its environment, and all of them
// have ended when the session ends.
class XSession : public DesktopSession {
public:
    // A screen large enough for the panel at the display scales tried.
    explicit XSession(QSize screenSize = QSize(1280, 1024));
    ~XSession() override;
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // The server, the session bus and the accessibility bus are up; if not,
    // the test's output has their logs.
    bool isValid() const override { return !m_display.isEmpty() && !m_busAddress.isEmpty(); }
    QString display() const { return m_display; }
    QProcessEnvironment environment() const override;
    // By title and _NET_WM_PID; WM_DELETE_WINDOW to each window; Tab
    // through XTEST into the window, focused first.
    bool waitForShownWindow(qint64 pid, const QString &title, int timeoutMs) const override;
    bool requestClose(qint64 pid, const QString &title) const override;
    void typeTab(qint64 pid, const QString &title) const override;
    void typeReturn(qint64 pid, const QString &title) const override;
    // Through the process's last shown window with that title; the pointer
    // goes to the screen's corner.
    QRect shownWindowGeometry(qint64 pid, const QString &title) const override;
    void clickAt(qint64 pid, const QString &title, QPoint client) const override;
    QImage clientAreaShot(qint64 pid, const QString &title) const override;
    void movePointerOff(qint64 pid, const QString &title) const override;
    // The window gets the input focus first: without a window manager
    // nothing activates it, and Qt shows hints only in an active window.
    void movePointerTo(qint64 pid, const QString &title, QPoint client) const override;
    // A hint is a window of type _NET_WM_WINDOW_TYPE_TOOLTIP.
    QList<OtherWindow> otherShownWindows(qint64 pid, const QString &title) const override;

    // Runs a tool in the session and returns its standard output.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000) const;

    // Waits for a window with this exact title; returns its id or 0.
    quint32 waitForWindow(const QString &title, int timeoutMs = 15000) const;
    // The mapped windows with this exact title, or of this process (by the
    // _NET_WM_PID that Qt sets on every top-level window), as they are now.
    QList<quint32> visibleWindows(const QString &title) const;
    QList<quint32> visibleWindowsOf(qint64 pid) const;
    // The value of one window property as xprop prints it, e.g.
    // "_NET_WM_WINDOW_TYPE_TOOLTIP" for _NET_WM_WINDOW_TYPE.
    QString windowProperty(quint32 window, const QString &name) const;
    QRect windowGeometry(quint32 window) const;

    void moveMouse(quint32 window, QPoint clientPosition) const;
    void click(quint32 window, QPoint clientPosition) const;
    // The pointer to the screen's top left corner, away from every window.
    void movePointerToCorner() const;
    // Gives the window the input focus. Without a window manager nothing
    // activates a window, and Qt shows tooltips only in an active one.
    void focus(quint32 window) const;
    // Gives the window the input focus and types one key (an X key name
    // such as "Return") into it through XTEST, as a keyboard would.
    void pressKey(quint32 window, const QString &key) const;
    QImage screenshot(quint32 window) const;

    // Sends WM_DELETE_WINDOW, the close request of a window manager.
    bool requestClose(quint32 window) const;

    // Sets a property of the root window (RESOURCE_MANAGER, as xrdb does at
    // log-in) and reads it back.
    bool setRootProperty(const char *name, const QByteArray &value) const;
    // Starts a window manager in the session and waits until it has taken
    // the screen: it names itself on the root window (EWMH's
    // _NET_SUPPORTING_WM_CHECK). Its settings go to a private folder. It is
    // stopped before the server.
    bool startWindowManager(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &extra = QProcessEnvironment(), int timeoutMs = 30000);
    // The name the running window manager gives itself, or an empty string.
    QString windowManagerName() const;
    // The frame the window manager draws around the window, from
    // _NET_FRAME_EXTENTS.
    QMargins frameExtents(quint32 window) const;
    // The property of the root window as xprop prints it.
    QString rootProperty(const QString &name) const;
    QImage screenshotOfScreen() const;

private:
    QList<quint32> shownWindowsOf(qint64 pid, const QString &title) const;
    QString startServer();
    bool connectToServer(const QString &display);
    void stopServer();
    bool startSessionBus();
    void endEverythingStartedInTheSession();
    QString logOf(const QString &name) const;

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    xcb_connection_t *m_connection = nullptr;
    QString m_busAddress;
    QString m_display;
    QString m_runtimeDir;
    QSize m_screenSize;
};
