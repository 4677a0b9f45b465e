#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

// The one kind of failure the panel raises. Handlers never catch it: it ends
// the handler at the failing step and reaches the operator through the
// application's error report.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Hands a failure to the application's error report (or stderr when there is
// no application object).
void ReportException(const std::exception &error);
void ReportUnknownException();

// Every entry from the event loop into the panel's handlers goes through this,
// so that no exception ever unwinds through Qt's own frames.
template <typename Handler>
void RunGuarded(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ReportException(error);
    } catch (...) {
        ReportUnknownException();
    }
}
