#pragma once

#include <QProcess>
#include <QString>

// A child process that ends with the test: it gets SIGTERM when the test
// process dies (a crash, a ctest time-out) instead of outliving it.
void endWithTheTest(QProcess &process);

// Ends a child that still runs: SIGTERM, and SIGKILL when it has not ended
// within graceMs.
void stopChild(QProcess &process, int graceMs = 5000);

// The next whole line the child writes on stdout, trimmed; empty when none
// comes within waitMs or the child ends first.
QString readLineOf(QProcess &process, int waitMs);
