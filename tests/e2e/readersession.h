#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class AccessibilitySession;
class PanelProcess;
class XSession;

// A private X session with the desktop's accessibility bus on it, and the
// real panel started in it on that bus, so that a test works it with the
// pointer and the keyboard and reads it as a screen reader reads it. The
// panel ends with the test; end() ends it early, and the session goes
// with this.
class ReaderSession {
public:
    ReaderSession();
    ~ReaderSession();
    ReaderSession(const ReaderSession &) = delete;
    ReaderSession &operator=(const ReaderSession &) = delete;

    // Xvfb and the accessibility bus are up; if not, errorString() says
    // which did not come.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Starts the panel with these variables added to its environment and
    // waits for its main window; false, with errorString(), when it did not
    // start or no window appeared.
    bool start(const QProcessEnvironment &additions);
    // Ends the panel when it still runs. A killed panel leaves its lock file
    // on the device it held: the file goes when it still names the panel.
    void end(const QString &device = QString());

    XSession &session() const { return *m_session; }
    AccessibilitySession &access() const { return *m_access; }
    PanelProcess &process() const { return *m_panel; }
    qint64 pid() const { return m_pid; }
    quint32 window() const { return m_window; }

    // The names of the panel's labels now, as the screen reader reads them:
    // the status line, the relay labels, the text of any message box. What
    // kept the reader from the tree is a warning.
    QStringList labels() const;

private:
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<AccessibilitySession> m_access;
    std::unique_ptr<PanelProcess> m_panel;
    QString m_error;
    qint64 m_pid = 0;
    quint32 m_window = 0;
};
