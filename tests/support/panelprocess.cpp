/*
 * Starts the panel, directly or through a wrapper, and sees to its end. Both constructors prepare
 * the child before launch() starts it; a wrapper has to be set before that too. Closing goes
 * through the desktop session first and falls back on signals.
 */
#include "panelprocess.h"

#include "desktopsession.h"
#include "testlocation.h"

#include <csignal>

#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

} // namespace

PanelProcess::PanelProcess()
{
    // The panel's error output appears in the test's own; its standard output stays readable here.
    setProcessChannelMode(QProcess::ForwardedErrorChannel);
    setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

PanelProcess::PanelProcess(const DesktopSession &session)
    : PanelProcess()
{
    m_session = &session;
}

void PanelProcess::setWrapper(const QString &program, const QStringList &arguments)
{
    m_wrapper = program;
    m_wrapperArguments = arguments;
}

PanelProcess::~PanelProcess()
{
    // Done here because QProcess's own destructor would kill a running panel without SIGTERM
    // first.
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
    const QString panel = testLocation("TERVANE_PANEL_PATH");
    if (m_wrapper.isEmpty())
        start(panel, arguments);
    else
        start(m_wrapper, m_wrapperArguments + QStringList { panel } + arguments);
    // With a wrapper, true says only that the wrapper was started.
    return waitForStarted();
}

bool PanelProcess::waitForWindow(int timeoutMs) const
{
    return m_session != nullptr && m_session->waitForShownWindow(processId(), title, timeoutMs);
}

bool PanelProcess::closeAndWait(int timeoutMs)
{
    if (state() == QProcess::NotRunning)
        return true;
    if (m_session != nullptr) {
        // The result is not looked at: a request that failed still waits out timeoutMs, and then
        // end() takes over.
        m_session->requestClose(processId(), title);
        if (waitForFinished(timeoutMs))
            return true;
    }
    end();
    return false;
}

void PanelProcess::end(int graceMs)
{
    if (state() == QProcess::NotRunning)
        return;
    terminate();
    if (waitForFinished(graceMs))
        return;
    kill();
    waitForFinished();
}
