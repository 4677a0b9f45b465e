#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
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
    XSession();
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
    QRect windowGeometry(quint32 window) const;

    void moveMouse(quint32 window, QPoint clientPosition) const;
    void click(quint32 window, QPoint clientPosition) const;
    QImage screenshot(quint32 window) const;

    // Sends WM_DELETE_WINDOW, the close request of a window manager.
    bool requestClose(quint32 window) const;

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
    QString m_runtimeDir;
};
