#pragma once

#include <QString>
#include <QtGlobal>

// Where a test finds a program of the build folder or a script of the source
// tree that it runs: the environment variable of that name, which ctest sets
// for every test and the build folder's test-environment.sh sets for a run by
// hand (cmake/TervaneTest.cmake). No path is compiled in, so that the objects
// are the same wherever the clone is. Without the variable the test stops at
// once, naming it.
inline QString testLocation(const char *variable)
{
    const QString location = qEnvironmentVariable(variable);
    if (location.isEmpty())
        qFatal("%s is not set: run the test through ctest, or source test-environment.sh "
               "from the build folder first",
            variable);
    return location;
}
