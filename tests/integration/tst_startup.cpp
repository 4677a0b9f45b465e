#include "app/mainform.h"
#include "app/startup.h"
#include "messageboxwatcher.h"
#include "toolkit/exception.h"

#include <QProcess>
#include <QTest>

#include <cstdio>

// Start-up failures end the program with exit code 1, after the
// "Application Error" box when there is a display, with a line on stderr.
class tst_Startup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureToCreateTheWindow();
    void noDisplayToConnectTo();
};

void tst_Startup::failureToCreateTheWindow()
{
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), {u"--fail-startup"_qs});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed(),
             u"box: Application Error | Exception: The serial control is not available."_qs);
    QVERIFY(QString::fromLocal8Bit(run.readAllStandardError())
                    .contains(u"tervane-panel: Application Error: Exception: The serial control "
                              u"is not available."_qs));
}

void tst_Startup::noDisplayToConnectTo()
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    environment.insert(u"DISPLAY"_qs, u":7391"_qs);
    environment.remove(u"WAYLAND_DISPLAY"_qs);
    run.setProcessEnvironment(environment);
    run.start(QString::fromLocal8Bit(TERVANE_PANEL_PATH), {});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(run.readAllStandardError())
                    .contains(u"tervane-panel: Application Error: "_qs));
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--fail-startup") == 0) {
        int one = 1;
        return RunPanel(one, argv, []() -> std::unique_ptr<TForm1> {
            auto *watcher = new MessageBoxWatcher;
            watcher->whileShown = [](const MessageBoxWatcher::Box &box) {
                std::printf("box: %s | %s\n", qPrintable(box.title), qPrintable(box.text));
                std::fflush(stdout);
            };
            throw Exception(u"The serial control is not available"_qs);
        });
    }
    QCoreApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
