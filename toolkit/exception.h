#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

// The one kind of failure the panel raises. Handlers never catch it: it ends
// the handler at the failing step and reaches the operator through the
// guard around the handler (RunGuarded), or the caller who ran it
// (RunCaught). Only a quiet retry that nobody is told of takes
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

// The message of the failure being handled: an Exception's message, what()
// of another std::exception, "Unknown error" for anything else. Call only
// from inside a catch block.
QString CurrentFailureMessage();

// Runs a handler for a caller who takes its failure itself (a call on the
// session bus answers with it): the message of what it raised, or nothing
// when it returned. No report is made of it. RunGuarded (guarded.h) is the
// same with the report made.
template <typename Handler> std::optional<QString> RunCaught(Handler &&handler)
{
    try {
        handler();
    } catch (...) {
        return CurrentFailureMessage();
    }
    return std::nullopt;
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
