#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

// The one kind of failure the panel raises. Handlers never catch it: it ends
// the handler at the failing step and reaches the operator through the
// report hook (RunGuarded). Only a quiet retry that nobody is told of takes
// it back, through SucceedsQuietly.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of an error report: the message, with "." added when its last
// character sorts after ".".
QString ErrorReportText(const QString &message);

// The text a failure carries: an Exception's message, else what() in the
// local encoding.
QString ExceptionMessage(const std::exception &error);

// A failure that ends start-up, in one line: its kind ("Exception" for the
// panel's own, the C++ type otherwise) and its report text.
QString StartupFailureText(const std::exception &error);

// Where a caught failure's message goes. The application object sets it to
// its error report; with no hook set, the report's text goes to stderr as
// one line.
using ExceptionReportHook = void (*)(const QString &message);
void SetExceptionReportHook(ExceptionReportHook hook);

// Hands the failure being handled to the report hook. Call only from inside
// a catch block.
void ReportCurrentException();

// Every entry from the event loop into the panel's handlers goes through this,
// so that no exception ever unwinds through Qt's own frames.
template <typename Handler> void RunGuarded(Handler &&handler)
{
    try {
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}

// Runs an attempt that may fail with Exception and that nobody is told of
// (a retry while a device comes back): true when it returned, false when it
// raised Exception. Any other failure goes on to the caller's guard.
template <typename Attempt> bool SucceedsQuietly(Attempt &&attempt)
{
    try {
        attempt();
        return true;
    } catch (const Exception &) {
        return false;
    }
}
