#pragma once

#include "app/board/boardevent.h"

#include <functional>

// Where the model takes the time of what it learns. Tests give a clock of
// their own; the panel reads the system's.
using BoardClock = std::function<BoardTime()>;

// CLOCK_BOOTTIME and the wall clock, read together.
BoardTime SystemBoardTime();
