#include "app/startup.h"

#include "app/bus/panelbus.h"
#include "app/commandline.h"
#include "app/mainform.h"
#include "app/panelwindow.h"
#include "toolkit/application.h"
#include "toolkit/displayscale.h"
#include "toolkit/exception.h"
#include "toolkit/pixelart.h"
#include "toolkit/waylandframe.h"

#include <QIcon>

#include <cstdio>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Watches Qt's messages while the application object is made, the only time
// Qt can find that there is no display. Qt would then end the process with
// abort() after advising to reinstall; the panel ends with its start-up
// failure instead: one line on stderr that names what it looked for, and
// exit code 1. The messages that lead up to it (which plugin failed to
// connect) are held back and dropped then; after a good start they are
// passed on as they came, and Qt's own handling of messages is restored.
class StartupMessages {
public:
    StartupMessages() { s_previous = qInstallMessageHandler(handle); }
    ~StartupMessages() { end(); }
    StartupMessages(const StartupMessages &) = delete;
    StartupMessages &operator=(const StartupMessages &) = delete;

    void end()
    {
        if (!s_previous)
            return;
        qInstallMessageHandler(s_previous);
        const std::vector<Held> held = std::move(s_held);
        s_held.clear();
        for (const Held &message : held) {
            const QMessageLogContext context(orNull(message.file), message.line,
                orNull(message.function), orNull(message.category));
            s_previous(message.type, context, message.text);
        }
        s_previous = nullptr;
    }

private:
    struct Held {
        QtMsgType type;
        QByteArray file;
        int line;
        QByteArray function;
        QByteArray category;
        QString text;
    };

    static const char *orNull(const QByteArray &text)
    {
        return text.isNull() ? nullptr : text.constData();
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtFatalMsg)
            endStartup(text);
        // Qt looks for a sandbox's marker file in the runtime folder while it
        // picks its platform; the panel itself keeps nothing there, so a
        // start outside a desktop session, without that folder, is no fault.
        if (text.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
            return;
        s_held.push_back({ type, QByteArray(context.file), context.line,
            QByteArray(context.function), QByteArray(context.category), text });
    }

    [[noreturn]] static void endStartup(const QString &text)
    {
        QString line;
        if (text.contains(u"platform plugin")) {
            line = u"no display could be opened ("_s + describe("DISPLAY") + u", "_s
                + describe("WAYLAND_DISPLAY");
            if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                line += u", "_s + describe("QT_QPA_PLATFORM");
            line += u')';
        } else {
            line = text.section(u'\n', 0, 0);
        }
        // Written straight to stderr, not through a logging category: this
        // runs inside Qt's message handler, on Qt's way to abort().
        std::fprintf(stderr, "tervane-panel: %s: %s\n", qPrintable(ApplicationErrorCaption()),
            qPrintable(line));
        std::fflush(stderr);
        std::_Exit(1);
    }

    static QString describe(const char *variable)
    {
        const QString name = QString::fromLatin1(variable);
        if (!qEnvironmentVariableIsSet(variable))
            return name + u" is not set"_s;
        return name + u" is \""_s + qEnvironmentVariable(variable) + u'"';
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::vector<Held> s_held;
};

void reportStartupFailure(const std::exception &error)
{
    const QString text = StartupFailureText(error);
    // The last line of a start-up that failed, in the same form as the line
    // of one without a display: written as it is, with no category before it
    // and no logging rule that could hide why the panel did not start.
    std::fprintf(
        stderr, "tervane-panel: %s: %s\n", qPrintable(ApplicationErrorCaption()), qPrintable(text));
    ShowApplicationError(text);
}

std::unique_ptr<TForm1> createMainWindow()
{
    return std::make_unique<TForm1>();
}

// Qt 6.4's Wayland client can deadlock while it takes its connection down
// at exit: its event thread waits in wl_display_read_events for a read that
// was prepared and is never done, and the destructor waits for that thread,
// so the process never ends. Once the panel's own objects are gone (the
// port closed, its lock released), everything left belongs to the
// connection, which the compositor reclaims when it closes: on Wayland the
// process ends here, with its exit code, without that teardown.
int endProcess(int code)
{
    if (!TWaylandFrame::onWayland())
        return code;
    std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

} // namespace

int RunPanel(int argc, char **argv, const MainFormFactory &createMainForm)
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (const std::optional<int> code = commandLine.answer())
        return *code;
    // Qt takes its own options (-style, -qwindowgeometry, -reverse, ...) from
    // the command line it is given; the panel reads its own, so Qt gets only
    // the program's name.
    static char fallbackName[] = "tervane-panel";
    char *qtArgv[] = { argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr };
    int qtArgc = 1;

    StartupMessages startupMessages;
    UseDesktopScale();
    TWaylandFrame::keepQtDecorationsOut();
    TApplication app(qtArgc, qtArgv);
    startupMessages.end();
    TApplication::setDesktopFileName(u"tervane-panel"_s);
    // The icon's 32 x 32 picture as PNG, which Qt reads itself: the ICO
    // would load Qt's image-format plugins, and libjpeg with them.
    TApplication::setWindowIcon(PixelArtIcon(u":/icons/mainicon-32.png"_s));
    app.installTerminationSignalHandlers();

    std::unique_ptr<TForm1> form;
    try {
        form = createMainForm ? createMainForm() : createMainWindow();
    } catch (const std::exception &error) {
        reportStartupFailure(error);
        return endProcess(1);
    }
    form->show();
    commandLine.startRecording(*form);
    // From the event loop, once the window is up: start-up waits for no bus.
    std::unique_ptr<PanelBus> bus;
    QMetaObject::invokeMethod(
        &app, [&bus, &form] { bus = PanelBus::publish(PanelWindowOf(*form)); },
        Qt::QueuedConnection);
    const int code = app.exec();
    bus.reset();
    form.reset();
    return endProcess(code);
}
