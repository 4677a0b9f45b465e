/*
 * Stamps one moment with both clocks, in whole milliseconds: 2 s and 3,500,000 ns since boot give
 * a `steadyMs` of 2003.
 */
#include "app/board/boardclock.h"

#include <QDateTime>

#include <time.h>

BoardTime SystemBoardTime()
{
    timespec boot {};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return { qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000,
        QDateTime::currentMSecsSinceEpoch() };
}
