/*
 * Starts the board program as a child and talks to it through its output and through signals. The
 * constructor does not wait for the start, so a program that cannot run shows up later, as a null
 * string from readLine() or false from signal().
 */
#include "boardprocess.h"

#include "childprocess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>

BoardProcess::BoardProcess(
    const QString &program, const QStringList &arguments, QProcess::ProcessChannelMode channels)
{
    m_process.setProcessChannelMode(channels);
    endWithTheTest(m_process);
    m_process.start(program, arguments);
}

BoardProcess::~BoardProcess()
{
    stopChild(m_process);
}

QString BoardProcess::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine() && !deadline.hasExpired()
        && m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    if (!m_process.canReadLine())
        return QString();
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

bool BoardProcess::signal(int number)
{
    // A process that is not running has the id 0, and kill() with 0 would signal the test's own
    // process group.
    return m_process.state() == QProcess::Running
        && ::kill(pid_t(m_process.processId()), number) == 0;
}

bool BoardProcess::signalAndWait(int number, int timeoutMs)
{
    return signal(number) && m_process.waitForFinished(timeoutMs);
}

long BoardProcess::cpuTicks() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The cut leaves the line's third field at index 0, so user and system time, fields 14 and 15,
    // are at 11 and 12.
    return fields.value(11).toLong() + fields.value(12).toLong();
}
