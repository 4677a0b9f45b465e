/*
 * Turns failures into report text, using dynamic_cast to tell an Exception from other
 * std::exception types.
 */
#include "toolkit/exception.h"

#include <typeinfo>

using namespace Qt::StringLiterals;

QString ErrorReportText(const QString &message)
{
    // Letters sort after "." but "!" does not: "Disk full" becomes "Disk full.", while "Stop!"
    // stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString ExceptionMessage(const std::exception &error)
{
    if (const auto *ourError = dynamic_cast<const Exception *>(&error))
        return ourError->message();
    return QString::fromLocal8Bit(error.what());
}

QString StartupFailureText(const std::exception &error)
{
    const QString kind = dynamic_cast<const Exception *>(&error)
        ? u"Exception"_s
        : QString::fromLatin1(typeid(error).name());
    return kind + u": "_s + ErrorReportText(ExceptionMessage(error));
}

QString CurrentFailureMessage()
{
    try {
        // Rethrows the exception being handled to regain its type; with none active, this calls
        // std::terminate.
        throw;
    } catch (const std::exception &error) {
        return ExceptionMessage(error);
    } catch (...) {
        return u"Unknown error"_s;
    }
}
