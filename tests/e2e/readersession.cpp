/*
 * Stacks an X session, its accessibility bus and the panel, and takes them down in reverse. The
 * constructor brings up the first two, and start() adds the panel and keeps its process id and
 * window. A failure at any of these steps fills m_error, which isValid() reads. start() uses both
 * lower layers, so the session must be valid before it is called.
 */
#include "readersession.h"

#include "accessibilitysession.h"
#include "childprocess.h"
#include "panelprocess.h"
#include "ptyboard.h"
#include "scriptedboard.h"
#include "xsession.h"

#include <QFile>

using namespace Qt::StringLiterals;

ReaderSession::ReaderSession()
    : m_session(std::make_unique<XSession>())
{
    if (!m_session->isValid()) {
        m_error = u"Xvfb did not start"_s;
        return;
    }
    m_access = std::make_unique<AccessibilitySession>(m_session->environment());
    if (!m_access->isValid())
        m_error = m_access->errorString();
}

ReaderSession::~ReaderSession()
{
    // The panel uses both the bus and the X server, so it has to end before either goes.
    end();
    m_access.reset();
    m_session.reset();
}

bool ReaderSession::start(const QProcessEnvironment &additions)
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    endWithTheTest(*m_panel);
    QProcessEnvironment environment = m_access->environment(m_session->panelEnvironment());
    // Added last, so these win over a variable of the same name.
    for (const QString &name : additions.keys())
        environment.insert(name, additions.value(name));
    if (!m_panel->launch(environment)) {
        m_error = u"the panel did not start"_s;
        return false;
    }
    m_pid = m_panel->processId();
    m_window = m_session->waitForWindow(u"Tervane Control"_s);
    if (m_window == 0) {
        m_error = u"the panel's window did not appear"_s;
        return false;
    }
    return true;
}

void ReaderSession::end(const QString &device)
{
    if (m_panel)
        m_panel->end();
    // m_pid still names the panel after it has ended; a lock file naming another process is left
    // alone.
    if (!device.isEmpty() && LockedBy(device, m_pid))
        QFile::remove(LockFilePathOf(device));
    m_panel.reset();
}

QStringList ReaderSession::labels() const
{
    QString error;
    QStringList names;
    for (const AccessibilitySession::Object &object : m_access->tree(m_pid, &error)) {
        if (object.role == u"label")
            names.append(object.name);
    }
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return names;
}
