#include "toolkit/guarded.h"

#include "toolkit/application.h"

#include <QLoggingCategory>

namespace {

// The panel's own messages on stderr. Warnings are shown unless a rule turns
// them off (QT_LOGGING_RULES="tervane.panel.warning=false").
Q_LOGGING_CATEGORY(lcPanel, "tervane.panel", QtWarningMsg)

} // namespace

void ReportFailure(const QString &message)
{
    if (TApplication *app = TApplication::instance()) {
        app->queueErrorReport(message);
        return;
    }
    qCWarning(lcPanel).noquote() << ErrorReportText(message);
}
