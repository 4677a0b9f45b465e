/*
 * Runs a handler under RunCaught and hands back its failure and the first notice left through
 * keepNotice().
 */
#include "toolkit/remotecall.h"

#include "toolkit/exception.h"

#include <utility>

TRemoteCall::TRemoteCall(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

TRemoteCall::Outcome TRemoteCall::run(const std::function<void(QObject *sender)> &handler)
{
    // A notice kept before this run must not count for it.
    m_notice.reset();
    Outcome outcome;
    outcome.failure = RunCaught([this, &handler] { handler(this); });
    outcome.notice = std::exchange(m_notice, std::nullopt);
    return outcome;
}

void TRemoteCall::keepNotice(const QString &text)
{
    if (!m_notice)
        m_notice = text;
}
