#include "app/startup.h"

#include "app/mainform.h"
#include "toolkit/application.h"
#include "toolkit/displayscale.h"
#include "toolkit/exception.h"
#include "toolkit/pixelart.h"

#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt ends the process with abort() on a fatal error, such as no display to
// connect to. The panel ends with its start-up failure instead: one line on
// stderr and exit code 1.
void endOnFatalMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, text);
        return;
    }
    std::fprintf(stderr, "tervane-panel: Application Error: %s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(1);
}

void reportStartupFailure(const std::exception &error)
{
    const auto *ourError = dynamic_cast<const Exception *>(&error);
    const QString name = ourError ? u"Exception"_qs : QString::fromLatin1(typeid(error).name());
    const QString message =
        ourError ? ourError->message() : QString::fromLocal8Bit(error.what());
    const QString text = u"%1: %2"_qs.arg(name, ErrorReportText(message));
    std::fprintf(stderr, "tervane-panel: Application Error: %s\n", qPrintable(text));
    QMessageBox box(QMessageBox::Critical, u"Application Error"_qs, text, QMessageBox::Ok);
    box.exec();
}

std::unique_ptr<TForm1> createMainWindow()
{
    return std::make_unique<TForm1>();
}

} // namespace

int RunPanel(int &argc, char **argv, const MainFormFactory &createMainForm)
{
    previousHandler = qInstallMessageHandler(endOnFatalMessage);
    UseDesktopScale();
    TApplication app(argc, argv);
    TApplication::setDesktopFileName(u"tervane-panel"_qs);
    TApplication::setWindowIcon(PixelArtIcon(u":/icons/mainicon.ico"_qs));
    app.closeAllWindowsOnTerminationSignal();

    std::unique_ptr<TForm1> form;
    try {
        form = createMainForm ? createMainForm() : createMainWindow();
    } catch (const std::exception &error) {
        reportStartupFailure(error);
        return 1;
    }
    form->show();
    return app.exec();
}
