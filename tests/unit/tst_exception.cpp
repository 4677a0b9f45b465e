/*
 * Throws three kinds of failure inside RunCaught() and RunGuarded() and checks where the message
 * ends up. RunCaught() hands it back to the caller and logs nothing; RunGuarded() makes a report,
 * which in this program without a panel application becomes a logged warning. A LoggedMessages
 * object diverts Qt's messages into a static list while it lives, and the tests read the list
 * after its scope has closed. init() empties the list before each test function and each row.
 */
#include "toolkit/exception.h"
#include "toolkit/guarded.h"

#include <QLoggingCategory>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void throwFailure(const QString &kind, const QString &message)
{
    if (kind == u"Exception")
        throw Exception(message);
    if (kind == u"std::runtime_error")
        throw std::runtime_error(message.toStdString());
    // An int carries no text, so the message is dropped and the code that catches it has to supply
    // words of its own.
    throw 42;
}

// The messages Qt's logging passes on while one lives, as
// "<category>|<type>|<text>".
class LoggedMessages {
public:
    // Qt takes a plain function as handler, so keep() and the saved handler are static. That
    // allows one living object at a time: a second would save keep() as the previous handler, and
    // the original would be lost.
    LoggedMessages() { s_previous = qInstallMessageHandler(keep); }
    ~LoggedMessages() { qInstallMessageHandler(s_previous); }
    // The destructor of a copy would put the old handler back while the first object still needs
    // its own.
    LoggedMessages(const LoggedMessages &) = delete;
    LoggedMessages &operator=(const LoggedMessages &) = delete;

    // Static, so it outlives the object and can be compared once the normal handler is back.
    static inline QStringList logged;

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        const QString kind = type == QtWarningMsg ? u"warning"_s : u"other"_s;
        // The message stops here and is not passed to the previous handler, so an expected warning
        // does not appear in the test's output.
        logged << QString::fromLatin1(context.category) + u'|' + kind + u'|' + text;
    }

    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class tst_Exception : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void failureIsCaughtWithItsMessage_data();
    void failureIsCaughtWithItsMessage();
    void reportWithoutApplicationIsAWarning_data();
    void reportWithoutApplicationIsAWarning();
    void aLoggingRuleTurnsTheWarningOff();
    void guardedHandlerThatSucceedsReportsNothing();
};

void tst_Exception::init()
{
    LoggedMessages::logged.clear();
}

void tst_Exception::failureIsCaughtWithItsMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the panel's own failure")
        << u"Exception"_s << u"Port is gone"_s << u"Port is gone"_s;
    QTest::newRow("a standard library failure")
        << u"std::runtime_error"_s << u"bad value"_s << u"bad value"_s;
    // The message is empty in this row because an int cannot carry one; the text expected comes
    // from the catching side.
    QTest::newRow("something that is no exception class")
        << u"int"_s << QString() << u"Unknown error"_s;
}

// The caller who runs a handler itself gets the failure's message, and no
// report is made of it.
void tst_Exception::failureIsCaughtWithItsMessage()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    std::optional<QString> caught;
    {
        LoggedMessages messages;
        caught = RunCaught([&] { throwFailure(kind, message); });
    }
    // The optional must hold a message; an empty one would mean that no failure was noticed.
    QCOMPARE(caught, std::optional<QString>(expected));
    QCOMPARE(LoggedMessages::logged, QStringList());
}

void tst_Exception::reportWithoutApplicationIsAWarning_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("message gets a full stop")
        << u"Exception"_s << u"Port is gone"_s << u"tervane.panel|warning|Port is gone."_s;
    // A message that ends in a full stop gets no second one: "Done." stays as it is, while "Port
    // is gone" in the row before becomes "Port is gone."
    QTest::newRow("full stop kept single")
        << u"std::runtime_error"_s << u"Done."_s << u"tervane.panel|warning|Done."_s;
    QTest::newRow("unknown failure")
        << u"int"_s << QString() << u"tervane.panel|warning|Unknown error."_s;
}

// With no application object to show the report, it is a warning of the
// panel's logging category, which a logging rule can turn off.
void tst_Exception::reportWithoutApplicationIsAWarning()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, line);
    {
        LoggedMessages messages;
        RunGuarded([&] { throwFailure(kind, message); });
    }
    QCOMPARE(LoggedMessages::logged, QStringList { line });
}

void tst_Exception::aLoggingRuleTurnsTheWarningOff()
{
    QLoggingCategory::setFilterRules(u"tervane.panel.warning=false"_s);
    {
        LoggedMessages messages;
        RunGuarded([] { throw Exception(u"Port is gone"_s); });
    }
    // The rules hold for the whole process, so they are reset before the comparison: a failing
    // QCOMPARE returns at once and would leave the category silenced for later tests.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(LoggedMessages::logged, QStringList());
}

void tst_Exception::guardedHandlerThatSucceedsReportsNothing()
{
    bool ran = false;
    // Starts with a value, so that the nullopt compared below can only come from RunCaught().
    std::optional<QString> caught = u"not run"_s;
    {
        LoggedMessages messages;
        RunGuarded([&ran] { ran = true; });
        caught = RunCaught([] {});
    }
    QVERIFY(ran);
    QCOMPARE(caught, std::nullopt);
    QCOMPARE(LoggedMessages::logged, QStringList());
}

QTEST_GUILESS_MAIN(tst_Exception)
#include "tst_exception.moc"
