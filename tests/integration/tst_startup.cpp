/*
 * Checks how the panel ends when it cannot start and when a signal tells it to stop. The
 * executable plays two parts: run plainly it is the QtTest program, and run with one of two
 * options it is the panel itself, started through RunPanel with a prepared form. The tests start
 * such a child, or PanelProcess, and judge it from outside by its exit code, its two output
 * streams and the lock file of the board's port. The child prints marker lines to stdout, and the
 * parent must see them before it goes on to send a signal.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "messageboxwatcher.h"
#include "panelprocess.h"
#include "ptyboard.h"
#include "testlocation.h"
#include "toolkit/exception.h"
#include "toolkit/guarded.h"
#include "toolkit/radiogroup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr char failStartupOption[] = "--fail-startup";
constexpr char runConnectedOption[] = "--run-connected";

// Waits until the process has printed a line holding the text.
bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &text)
{
    // One limit of 20 seconds covers the whole wait. The output gathers in the caller's array
    // across calls, so if "connected" and "box: " come in one read, the second call finds its text
    // at once without reading.
    QDeadlineTimer deadline(20000);
    while (
        !output.contains(text) && !deadline.hasExpired() && process.state() == QProcess::Running) {
        // Waiting in slices of 100 ms lets the loop notice soon that the process has ended or the
        // time is up.
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    return output.contains(text);
}

} // namespace

// Start-up failures end the program with exit code 1, after the
// "Application Error" box when there is a display, with a line on stderr.
// The ways the program is told to end from outside end it with exit code 0
// and the device released.
class tst_Startup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureToCreateTheWindow();
    void noDisplayToConnectTo_data();
    void noDisplayToConnectTo();
    void terminationSignalEndsCleanly_data();
    void terminationSignalEndsCleanly();
};

void tst_Startup::failureToCreateTheWindow()
{
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(failStartupOption) });
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    // The box text reaches the parent through the child's stdout. The closing full stop is not
    // part of the text that main throws, so it must be added on the way to the box.
    QCOMPARE(QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed(),
        u"box: Application Error | Exception: The serial control is not available."_s);
    QVERIFY(QString::fromLocal8Bit(run.readAllStandardError())
                .contains(u"tervane-panel: Application Error: Exception: The serial control "
                          u"is not available."_s));
}

void tst_Startup::noDisplayToConnectTo_data()
{
    // An empty platform, display or waylandDisplay means that the variable is unset, not set to
    // nothing. The line column is the part of the message after the program's prefix; in the last
    // row it has no QT_QPA_PLATFORM part because that variable is unset too.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("line");
    QTest::newRow("X server that is not there")
        << u"xcb"_s << u":7391"_s << QString()
        << u"no display could be opened (DISPLAY is \":7391\", WAYLAND_DISPLAY is not set, "
           u"QT_QPA_PLATFORM is \"xcb\")"_s;
    QTest::newRow("Wayland compositor that is not there")
        << u"wayland"_s << QString() << u"tervane-no-compositor"_s
        << u"no display could be opened (DISPLAY is not set, WAYLAND_DISPLAY is "
           u"\"tervane-no-compositor\", QT_QPA_PLATFORM is \"wayland\")"_s;
    QTest::newRow("no display named at all")
        << QString() << QString() << QString()
        << u"no display could be opened (DISPLAY is not set, WAYLAND_DISPLAY is not set)"_s;
}

void tst_Startup::noDisplayToConnectTo()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, line);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::pair<QString, QString> variables[] = { { u"QT_QPA_PLATFORM"_s, platform },
        { u"DISPLAY"_s, display }, { u"WAYLAND_DISPLAY"_s, waylandDisplay } };
    for (const auto &[name, value] : variables) {
        // Removing the variable keeps the value of the session the tests run in from reaching the
        // child, which would otherwise find a real display.
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    // A desktop session's type would make Qt try another platform first.
    environment.remove(u"XDG_SESSION_TYPE"_s);
    // An empty configuration folder keeps the user's own settings out of the run. It is declared
    // before the process, so it is deleted after it.
    const QTemporaryDir config;
    QVERIFY(config.isValid());
    environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
    PanelProcess run;
    // stderr is compared as a whole below, so stdout must not be mixed into it.
    run.setProcessChannelMode(QProcess::SeparateChannels);
    QVERIFY(run.launch(environment));
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    // One line and nothing else: neither Qt's plugin messages nor its advice
    // to reinstall.
    QCOMPARE(QString::fromLocal8Bit(run.readAllStandardError()),
        u"tervane-panel: Application Error: "_s + line + u'\n');
}

void tst_Startup::terminationSignalEndsCleanly_data()
{
    // The box value goes to runConnected as its argument: "none", "notice" or "report". A false
    // desktopSession takes XDG_RUNTIME_DIR away from the child.
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("desktopSession");
    QTest::newRow("SIGTERM") << int(SIGTERM) << u"none"_s << true;
    QTest::newRow("SIGINT") << int(SIGINT) << u"none"_s << true;
    QTest::newRow("SIGHUP") << int(SIGHUP) << u"none"_s << true;
    QTest::newRow("SIGHUP with a notice open") << int(SIGHUP) << u"notice"_s << true;
    QTest::newRow("SIGTERM with an error report open") << int(SIGTERM) << u"report"_s << true;
    QTest::newRow("SIGTERM outside a desktop session") << int(SIGTERM) << u"none"_s << false;
}

void tst_Startup::terminationSignalEndsCleanly()
{
    QFETCH(int, signal);
    QFETCH(QString, box);
    QFETCH(bool, desktopSession);
    PtyBoard board;
    QVERIFY(board.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TERVANE_COM1"_s, board.path());
    if (!desktopSession) {
        // A compositor's socket is found in the runtime folder; named by its
        // full path, it is still reached without one.
        const QString socket = environment.value(u"WAYLAND_DISPLAY"_s);
        // For example, "wayland-0" with the folder "/run/user/1000" becomes
        // "/run/user/1000/wayland-0". This reads XDG_RUNTIME_DIR, so it has to come before the
        // removal.
        if (!socket.isEmpty() && !socket.startsWith(u'/'))
            environment.insert(
                u"WAYLAND_DISPLAY"_s, environment.value(u"XDG_RUNTIME_DIR"_s) + u'/' + socket);
        environment.remove(u"XDG_RUNTIME_DIR"_s);
    }
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(
        QCoreApplication::applicationFilePath(), { QString::fromLatin1(runConnectedOption), box });
    QVERIFY(run.waitForStarted());
    QByteArray output;
    // The signal may go out only after this marker; sent earlier, it could arrive before the port
    // is open and the test would show nothing about releasing it.
    QVERIFY2(waitForOutput(run, output, "connected\n"), output.constData());
    // Seeing the lock file now is what gives its absence after the exit a meaning.
    QVERIFY(QFile::exists(board.lockFilePath()));
    if (box != u"none")
        QVERIFY2(waitForOutput(run, output, "box: "), output.constData());

    QCOMPARE(::kill(pid_t(run.processId()), signal), 0);
    QVERIFY(run.waitForFinished(20000));
    // QProcess reports CrashExit for a process that a signal killed, so NormalExit shows that the
    // panel caught the signal and left by itself.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(!QFile::exists(board.lockFilePath()));
    QCOMPARE(board.received(0, 100), QByteArray());
    // The panel keeps nothing in the session's runtime folder, so it has
    // nothing to say about a missing one.
    QVERIFY(!run.readAllStandardError().contains("XDG_RUNTIME_DIR"));
}

// --run-connected BOX: the panel on Com1 with the port open, and with a
// notice or an error report open on top when BOX says so; it prints
// "connected" and then "box: <text>" when the box shows.
int runConnected(char *programName, const QByteArray &box)
{
    // An argument count of 1 passes on the program name alone, which keeps the test's own options
    // from the panel.
    return RunPanel(1, &programName, [box] {
        auto form = std::make_unique<TForm1>();
        form->ComSetRadio->setItemIndex(1);
        form->ConnectbtnClick(nullptr);
        // The number is a day in milliseconds, 86,400,000, which still fits a 32-bit int. The box
        // has to be still open when the signal arrives.
        auto *watcher = new MessageBoxWatcher(24 * 3600 * 1000);
        // As a child of the form, the watcher is deleted together with it.
        watcher->setParent(form.get());
        watcher->whileShown = [](const MessageBoxWatcher::Box &shown) {
            std::printf("box: %s\n", qPrintable(shown.text));
            // stdout is a pipe here and so fully buffered; without the flush the parent would wait
            // in vain for the line.
            std::fflush(stdout);
        };
        TForm1 *window = form.get();
        if (box == "notice") {
            // The zero timer puts the box off until the event loop runs, after the form has been
            // returned and "connected" printed. With the window as context, the call is dropped if
            // the form goes first. The raw pointer stays good when ownership moves to the caller.
            QTimer::singleShot(0, window, [window] {
                window->ComSetRadio->setItemIndex(0);
                window->ConnectbtnClick(nullptr);
            });
        } else if (box == "report") {
            // The exception is thrown inside RunGuarded, which turns it into the report; it must
            // not pass through Qt's event loop.
            QTimer::singleShot(0, window,
                [] { RunGuarded([] { throw Exception(u"The board did not answer"_s); }); });
        }
        std::printf("connected\n");
        std::fflush(stdout);
        return form;
    });
}

int main(int argc, char **argv)
{
    // Both panel options are handled before the QCoreApplication below exists, so a panel run
    // never has that object beside its own. Other argument counts fall through to QtTest.
    if (argc == 2 && qstrcmp(argv[1], failStartupOption) == 0) {
        return RunPanel(argc, argv, []() -> std::unique_ptr<TForm1> {
            // The watcher is on the heap because the box appears only after the exception has left
            // this function, when its local variables are gone.
            auto *watcher = new MessageBoxWatcher;
            watcher->whileShown = [](const MessageBoxWatcher::Box &box) {
                std::printf("box: %s | %s\n", qPrintable(box.title), qPrintable(box.text));
                std::fflush(stdout);
            };
            throw Exception(u"The serial control is not available"_s);
        });
    }
    if (argc == 3 && qstrcmp(argv[1], runConnectedOption) == 0)
        return runConnected(argv[0], argv[2]);
    QCoreApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
