#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class DesktopSession;

// The real panel (tervane-panel) as the tests run it: started with the
// environment a test gives it, through a wrapper when one is set (setpriv),
// in a desktop session or outside one. It gets SIGTERM when the test
// process dies (a crash, a ctest time-out) instead of outliving it. Its
// main window is waited for, and it is ended with the session's close
// request or, left running, with SIGTERM and then SIGKILL when this goes.
class PanelProcess : public QProcess {
    Q_OBJECT

public:
    // Outside any desktop session: for a panel that is not meant to show a
    // window.
    PanelProcess();
    explicit PanelProcess(const DesktopSession &session);
    ~PanelProcess() override;

    // Runs the panel through this program, the panel's path and arguments
    // after the wrapper's own ("setpriv --bounding-set=... --"). The wrapper
    // must exec the panel in its own place, so that the process is the
    // panel's. Changing the user or group clears the parent-death signal: a
    // wrapper that does sets it again (setpriv --pdeathsig TERM).
    void setWrapper(const QString &program, const QStringList &arguments);

    // Starts the panel with that environment (the session's
    // panelEnvironment() with the test's own additions); false when it did
    // not start.
    bool launch(const QProcessEnvironment &environment, const QStringList &arguments = {});
    // Waits until its main window, "Tervane Control", is shown.
    bool waitForWindow(int timeoutMs = 20000) const;
    // Asks its main window to close and waits for the panel to end; ends it
    // when it does not. True when it ended by itself.
    bool closeAndWait(int timeoutMs = 10000);
    // Ends it when it still runs: SIGTERM, and SIGKILL when it has not ended
    // within graceMs.
    void end(int graceMs = 5000);

private:
    const DesktopSession *m_session = nullptr;
    QString m_wrapper;
    QStringList m_wrapperArguments;
};
