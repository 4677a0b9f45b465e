#include "panelprocess.h"

#include "desktopsession.h"
#include "testlocation.h"

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

} // namespace

PanelProcess::PanelProcess(const DesktopSession &session)
    : m_session(session)
{
    setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PanelProcess::~PanelProcess()
{
    end();
}

bool PanelProcess::launch(const QProcessEnvironment &environment, const QStringList &arguments)
{
    // The panel keeps Com numbers in XDG_CONFIG_HOME; a test that let it
    // fall back to ~/.config could change the user's own.
    if (environment.value(u"XDG_CONFIG_HOME"_s).isEmpty()) {
        qWarning("the panel's environment has no XDG_CONFIG_HOME of the test's own");
        return false;
    }
    setProcessEnvironment(environment);
    start(testLocation("TERVANE_PANEL_PATH"), arguments);
    return waitForStarted();
}

bool PanelProcess::waitForWindow(int timeoutMs) const
{
    return m_session.waitForShownWindow(processId(), title, timeoutMs);
}

bool PanelProcess::closeAndWait(int timeoutMs)
{
    if (state() == QProcess::NotRunning)
        return true;
    m_session.requestClose(processId(), title);
    if (waitForFinished(timeoutMs))
        return true;
    end();
    return false;
}

void PanelProcess::end()
{
    if (state() == QProcess::NotRunning)
        return;
    kill();
    waitForFinished();
}
