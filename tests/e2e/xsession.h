#pragma once

#include <QImage>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

// A private X server (Xvfb) for end-to-end tests, with what the tests do to
// the real panel in it: start it, find its window, click at client
// coordinates with xdotool, take screenshots and ask the window to close as
// a window manager would.
class XSession
{
public:
    // A screen large enough for the panel at the display scales tried.
    explicit XSession(QSize screenSize = QSize(1280, 1024));
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool isValid() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }
    QProcessEnvironment environment() const;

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
    // Gives the window the input focus. Without a window manager nothing
    // activates a window, and Qt shows tooltips only in an active one.
    void focus(quint32 window) const;
    // Gives the window the input focus and types one key (an X key name
    // such as "Return") into it through XTEST, as a keyboard would.
    void pressKey(quint32 window, const QString &key) const;
    QImage screenshot(quint32 window) const;

    // Sends WM_DELETE_WINDOW, the close request of a window manager.
    bool requestClose(quint32 window) const;

    // Starts a D-Bus session bus for the programs started afterwards (KWin
    // wants one). It ends with the session.
    bool startSessionBus();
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
    QString startServer();
    bool serverAnswers(const QString &display) const;
    void stopServer();

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_sessionBus;
    QString m_busAddress;
    QString m_display;
    QString m_runtimeDir;
    QSize m_screenSize;
};
