#include "toolkit/reportcapture.h"

namespace {

// Every box is shown from the GUI thread, so the scopes are kept there too.
ReportCapture *innermost = nullptr;

} // namespace

ReportCapture::ReportCapture()
    : m_outer(innermost)
{
    innermost = this;
}

ReportCapture::~ReportCapture()
{
    innermost = m_outer;
}

bool ReportCapture::captureNotice(const QString &text)
{
    if (!innermost)
        return false;
    if (!innermost->m_notice)
        innermost->m_notice = text;
    return true;
}

bool ReportCapture::captureFailure(const QString &message)
{
    if (!innermost)
        return false;
    if (!innermost->m_failure)
        innermost->m_failure = message;
    return true;
}
