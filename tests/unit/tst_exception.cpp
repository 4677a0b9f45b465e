#include "toolkit/exception.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList reported;

void recordReport(const QString &message)
{
    reported << message;
}

void throwFailure(const QString &kind, const QString &message)
{
    if (kind == u"Exception")
        throw Exception(message);
    if (kind == u"std::runtime_error")
        throw std::runtime_error(message.toStdString());
    throw 42;
}

} // namespace

class tst_Exception : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void reportReachesHook_data();
    void reportReachesHook();
    void reportWithoutHookGoesToStderr_data();
    void reportWithoutHookGoesToStderr();
    void guardedHandlerThatSucceedsReportsNothing();
};

void tst_Exception::init()
{
    reported.clear();
}

void tst_Exception::cleanup()
{
    SetExceptionReportHook(nullptr);
}

void tst_Exception::reportReachesHook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the panel's own failure")
        << u"Exception"_s << u"Port is gone"_s << u"Port is gone"_s;
    QTest::newRow("a standard library failure")
        << u"std::runtime_error"_s << u"bad value"_s << u"bad value"_s;
    QTest::newRow("something that is no exception class")
        << u"int"_s << QString() << u"Unknown error"_s;
}

void tst_Exception::reportReachesHook()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    SetExceptionReportHook(&recordReport);
    RunGuarded([&] { throwFailure(kind, message); });
    QCOMPARE(reported, QStringList { expected });
}

void tst_Exception::reportWithoutHookGoesToStderr_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("message gets a full stop")
        << u"Exception"_s << u"Port is gone"_s << QByteArray("Port is gone.\n");
    QTest::newRow("full stop kept single")
        << u"std::runtime_error"_s << u"Done."_s << QByteArray("Done.\n");
    QTest::newRow("unknown failure") << u"int"_s << QString() << QByteArray("Unknown error.\n");
}

void tst_Exception::reportWithoutHookGoesToStderr()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    QTemporaryFile capture;
    QVERIFY(capture.open());
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    QVERIFY(savedStderr >= 0);
    QVERIFY(::dup2(capture.handle(), STDERR_FILENO) >= 0);
    RunGuarded([&] { throwFailure(kind, message); });
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    QFile written(capture.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), line);
}

void tst_Exception::guardedHandlerThatSucceedsReportsNothing()
{
    SetExceptionReportHook(&recordReport);
    bool ran = false;
    RunGuarded([&ran] { ran = true; });
    QVERIFY(ran);
    QVERIFY(reported.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Exception)
#include "tst_exception.moc"
