#pragma once

#include <functional>

// Runs the event loop for that long.
void runEventLoopFor(int ms);

// Asks the condition again every pollMs, with the event loop running in
// between, until it holds (true) or timeoutMs have passed (false).
bool waitFor(const std::function<bool()> &condition, int timeoutMs, int pollMs = 50);
