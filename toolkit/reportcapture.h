#pragma once

#include <QString>

#include <optional>

// While one lives, the notices (ShowMessage) and error reports
// (TApplication::queueErrorReport) that the program raises are kept in it
// instead of shown. A caller that is not at the screen, such as a call on
// the session bus, answers with them: nobody at a script's side could
// dismiss a box. Scopes nest; the innermost keeps what is raised.
class ReportCapture {
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture &) = delete;
    ReportCapture &operator=(const ReportCapture &) = delete;

    // The first notice and the first failure's message raised in this scope.
    const std::optional<QString> &notice() const { return m_notice; }
    const std::optional<QString> &failure() const { return m_failure; }

    // Keeps the text in the innermost scope; false when no scope is open,
    // and the caller shows it as usual.
    static bool captureNotice(const QString &text);
    static bool captureFailure(const QString &message);

private:
    ReportCapture *m_outer;
    std::optional<QString> m_notice;
    std::optional<QString> m_failure;
};
