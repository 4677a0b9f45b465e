#pragma once

#include "toolkit/exception.h"

#include <QString>

// Makes the report of a failure that a handler raised: the application's
// error report (TApplication::queueErrorReport), or, in a program without
// that application object, a warning of the logging category
// "tervane.panel" with the report's text.
void ReportFailure(const QString &message);

// Every entry from the event loop into the panel's handlers goes through this,
// so that no exception ever unwinds through Qt's own frames: what the handler
// raises is caught and reported (ReportFailure).
template <typename Handler> void RunGuarded(Handler &&handler)
{
    if (const std::optional<QString> failure = RunCaught(handler))
        ReportFailure(*failure);
}
