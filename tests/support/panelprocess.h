#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class DesktopSession;

// The real panel (tervane-panel) run in a desktop session: started with the
// environment a test gives it, its main window waited for, and ended with
// the session's close request or, left running, killed when this goes.
class PanelProcess : public QProcess {
    Q_OBJECT

public:
    explicit PanelProcess(const DesktopSession &session);
    ~PanelProcess() override;

    // Starts the panel with that environment (the session's
    // panelEnvironment() with the test's own additions); false when it did
    // not start.
    bool launch(const QProcessEnvironment &environment, const QStringList &arguments = {});
    // Waits until its main window, "Tervane Control", is shown.
    bool waitForWindow(int timeoutMs = 20000) const;
    // Asks its main window to close and waits for the panel to end; kills
    // it when it does not. True when it ended by itself.
    bool closeAndWait(int timeoutMs = 10000);
    // Kills it when it still runs.
    void end();

private:
    const DesktopSession &m_session;
};
