#include "toolkit/exception.h"

#include <cstdio>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

ExceptionReportHook reportHook = nullptr;

void deliverReport(const QString &message)
{
    if (reportHook) {
        reportHook(message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(ErrorReportText(message)));
}

} // namespace

QString ErrorReportText(const QString &message)
{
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

void SetExceptionReportHook(ExceptionReportHook hook)
{
    reportHook = hook;
}

void ReportCurrentException()
{
    try {
        throw;
    } catch (const std::exception &error) {
        deliverReport(ExceptionMessage(error));
    } catch (...) {
        deliverReport(u"Unknown error"_s);
    }
}
