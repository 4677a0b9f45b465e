/*
 * Supplies the measurements and the result lines that the cases build on. CPU use is the growth of
 * process CPU time divided by the growth of a monotonic clock while the event loop runs, and
 * failed checks are counted so that they end up in the exit code.
 */
#include "harness.h"

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Reliability {

// Returns ok unchanged, so a caller can record a result and decide on it in one step.
bool Findings::check(bool ok, const QString &name, const QString &figures)
{
    if (!ok)
        ++m_failures;
    std::printf("%s %s: %s\n", ok ? "PASS" : "FAIL", qPrintable(name), qPrintable(figures));
    std::fflush(stdout);
    return ok;
}

void Findings::skip(const QString &name, const QString &why)
{
    std::printf("SKIP %s: %s\n", qPrintable(name), qPrintable(why));
    std::fflush(stdout);
}

void Findings::note(const QString &name, const QString &text)
{
    std::printf("NOTE %s: %s\n", qPrintable(name), qPrintable(text));
    std::fflush(stdout);
}

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    // Covers all threads of the process. A time of 1 s and 250000 µs counts as 1.25 s.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    // The second field of statm is the resident size in pages: 2560 pages of 4096 bytes are 10
    // MiB. An unreadable file gives 0.
    return fields.at(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double wallSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

double cpuPercentOver(int ms)
{
    const double cpu0 = cpuSeconds();
    const double wall0 = wallSeconds();
    runEventLoopFor(ms);
    // Divides by the time that really passed, since the loop may run longer than asked. Several
    // busy threads can push the result above 100.
    return 100.0 * (cpuSeconds() - cpu0) / (wallSeconds() - wall0);
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Members are initialised in declaration order, so the board and the watcher exist before the
// window connects, and the window is destroyed first.
ConnectedBoard::ConnectedBoard()
    : form(connectedWindow(board))
{
}

// Defined here because the header only declares TForm1, and unique_ptr needs the complete type to
// delete it.
ConnectedBoard::~ConnectedBoard() = default;

bool ConnectedBoard::connected(Findings &findings, const QString &name) const
{
    return findings.check(form->MSComm1->PortOpen(), name + u"/connect"_s,
        u"the window connected to "_s + board.path());
}

QString quoted(const QString &text)
{
    return u"\""_s + text + u"\""_s;
}

} // namespace Reliability
