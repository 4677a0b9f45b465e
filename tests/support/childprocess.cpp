/*
 * Ties child processes to the life of the test, stops them and reads their output by the line.
 */
#include "childprocess.h"

#include <QDeadlineTimer>

#include <csignal>

#include <sys/prctl.h>

void endWithTheTest(QProcess &process)
{
    // Must be set before start(): it runs in the child between fork and exec, and the death signal
    // outlasts a plain exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stopChild(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished();
    }
}

QString readLineOf(QProcess &process, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (
        !process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}
