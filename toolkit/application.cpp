#include "toolkit/application.h"

#include "toolkit/closerequest.h"
#include "toolkit/exception.h"
#include "toolkit/messagebox.h"
#include "toolkit/remotecall.h"
#include "toolkit/x11closerequests.h"

#include <QAbstractNativeEventFilter>
#include <QFileInfo>
#include <QProxyStyle>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the desktop's style and only sets the hint delay the panel uses.
class HintTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int signalPipe[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void TApplication::installTerminationSignalHandlers()
{
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        quitAtOnce();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

QString ApplicationErrorCaption()
{
    return u"Application Error"_s;
}

void ShowApplicationError(const QString &text)
{
    ExecMessageBox(QMessageBox::Critical, ApplicationErrorCaption(), text);
}

QString ApplicationTitleFromPath(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_closeRequestFilter(CreateX11CloseRequestFilter())
{
    setStyle(new HintTimingStyle);
    // Qt emits this only while the event loop runs, when the loop is about
    // to end: a report queued just before must not open a box then.
    connect(this, &QGuiApplication::lastWindowClosed, this, [this] { m_quitting = true; });
    if (m_closeRequestFilter)
        installNativeEventFilter(m_closeRequestFilter.get());
}

TApplication::~TApplication() = default;

TApplication *TApplication::instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

QString TApplication::title() const
{
    return ApplicationTitleFromPath(applicationFilePath());
}

void TApplication::quitAtOnce()
{
    m_quitting = true;
    // Queued: this may be called from inside the platform's event handling.
    // closeAllWindows closes the open boxes first, which ends their own
    // event loops; quit then ends the main one even if a box refused.
    QMetaObject::invokeMethod(
        this,
        [] {
            QApplication::closeAllWindows();
            QApplication::quit();
        },
        Qt::QueuedConnection);
}

void TApplication::queueErrorReport(const QString &message)
{
    if (m_showingError || m_reportPending || m_quitting)
        return;
    m_reportPending = true;
    QMetaObject::invokeMethod(
        this, [this, message] { showErrorReport(message); }, Qt::QueuedConnection);
}

void TApplication::showErrorReport(const QString &message)
{
    m_reportPending = false;
    if (m_quitting)
        return;
    m_showingError = true;
    ExecMessageBox(QMessageBox::Critical, title(), ErrorReportText(message));
    m_showingError = false;
}

bool TApplication::event(QEvent *event)
{
    if (event->type() == EndProgramEventType()) {
        quitAtOnce();
        return true;
    }
    return QApplication::event(event);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // A backstop: the toolkit's own entry points catch first (RunGuarded).
    try {
        // Timer events of non-widget objects skip QApplication::notify, whose
        // only extra for them is the gesture filter (active for every object
        // once a scroll area exists) and input-state bookkeeping.
        if (event->type() == QEvent::Timer && !receiver->isWidgetType())
            return QCoreApplication::notify(receiver, event);
        return QApplication::notify(receiver, event);
    } catch (...) {
        queueErrorReport(CurrentFailureMessage());
    }
    return true;
}

void ShowMessage(QObject *Sender, const QString &text)
{
    if (auto *call = qobject_cast<TRemoteCall *>(Sender)) {
        call->keepNotice(text);
        return;
    }
    ShowMessage(text);
}

void ShowMessage(const QString &text)
{
    const TApplication *app = TApplication::instance();
    if (app && app->isQuitting())
        return;
    ExecMessageBox(
        QMessageBox::NoIcon, app ? app->title() : QString(), text, BoxPlacement::Centred);
}
