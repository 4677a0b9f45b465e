/*
 * Runs handlers through TRemoteCall::run and checks that the notices and the failure raised for
 * that call come back in its Outcome, while those raised for another sender still open a message
 * box. run hands the handler a sender, and passing that sender on to ShowMessage ties a notice to
 * the call. MessageBoxWatcher counts the boxes, so each test that needs it makes it before
 * anything that could open one.
 */
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/guarded.h"
#include "toolkit/remotecall.h"

#include "support/messageboxwatcher.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_RemoteCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptInsteadOfShown_data();
    void keptInsteadOfShown();
    void theHandlersSenderIsTheCall();
    void eachRunStartsAfresh();
    void otherSendersShowTheBox_data();
    void otherSendersShowTheBox();
};

void tst_RemoteCall::keptInsteadOfShown_data()
{
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("failure"); // raised last; empty: none
    // An optional, so that no notice and an empty notice stay apart.
    QTest::addColumn<std::optional<QString>>("notice");
    QTest::newRow("nothing raised") << QStringList() << QString() << std::optional<QString>();
    QTest::newRow("one notice") << QStringList { u"Port Already Open"_s } << QString()
                                << std::optional<QString>(u"Port Already Open"_s);
    QTest::newRow("one failure") << QStringList() << u"Com1 is gone"_s << std::optional<QString>();
    QTest::newRow("the first notice is kept") << QStringList { u"first notice"_s,
        u"second notice"_s } << QString() << std::optional<QString>(u"first notice"_s);
    // One run fills both fields: the notice is kept first, and the exception that ends the handler
    // becomes the failure without displacing it.
    QTest::newRow("a notice, then the failure that ends the handler")
        << QStringList { u"Please Select Com Port"_s } << u"Com1 does not exist"_s
        << std::optional<QString>(u"Please Select Com Port"_s);
    // A null QString equals u""_s under ==, so what this row pins is that the optional has a value
    // at all.
    QTest::newRow("an empty notice still counts")
        << QStringList { QString() } << QString() << std::optional<QString>(u""_s);
}

// What a handler run for a call would show in a box comes back with the
// call, and no box opens.
void tst_RemoteCall::keptInsteadOfShown()
{
    QFETCH(QStringList, notices);
    QFETCH(QString, failure);
    QFETCH(std::optional<QString>, notice);
    MessageBoxWatcher boxes;
    TRemoteCall call(u"Connect (D-Bus)"_s);
    const TRemoteCall::Outcome outcome = call.run([&](QObject *sender) {
        for (const QString &text : std::as_const(notices))
            ShowMessage(sender, text);
        // Thrown after the notices because it ends the handler; run has to catch it for the checks
        // below to be reached.
        if (!failure.isEmpty())
            throw Exception(failure);
    });
    QCOMPARE(outcome.notice, notice);
    QCOMPARE(outcome.failure,
        failure.isEmpty() ? std::optional<QString>() : std::optional<QString>(failure));
    // A report that had been queued would open its box now.
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!TApplication::instance()->isShowingError());
}

void tst_RemoteCall::theHandlersSenderIsTheCall()
{
    TRemoteCall call(u"SwitchRelay (D-Bus)"_s);
    QObject *seen = nullptr;
    call.run([&seen](QObject *sender) { seen = sender; });
    // The same object, not just an equal one: the sender is the call itself.
    QCOMPARE(seen, &call);
    QCOMPARE(call.objectName(), u"SwitchRelay (D-Bus)"_s);
}

void tst_RemoteCall::eachRunStartsAfresh()
{
    TRemoteCall call(u"Connect (D-Bus)"_s);
    call.run([](QObject *sender) { ShowMessage(sender, u"Port Already Open"_s); });
    // This handler raises nothing, so anything in the second Outcome would be left over from the
    // first run.
    const TRemoteCall::Outcome second = call.run([](QObject *) {});
    QCOMPARE(second.notice, std::optional<QString>());
    QCOMPARE(second.failure, std::optional<QString>());
}

void tst_RemoteCall::otherSendersShowTheBox_data()
{
    QTest::addColumn<bool>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("notice") << false << u"Please Select Com Port"_s;
    // The box adds a full stop to the raised text; an Outcome keeps the text as raised.
    QTest::newRow("failure") << true << u"Com1 is gone."_s;
}

// A click's Sender is its button: the notice and the report are boxes, also
// while a call is kept somewhere else.
void tst_RemoteCall::otherSendersShowTheBox()
{
    QFETCH(bool, failure);
    QFETCH(QString, shown);
    MessageBoxWatcher boxes;
    // Not running, and not passed as sender below, so its mere existence must not divert the
    // message.
    TRemoteCall call(u"Connect (D-Bus)"_s);
    QObject button;
    if (failure)
        RunGuarded([] { throw Exception(u"Com1 is gone"_s); });
    else
        ShowMessage(&button, u"Please Select Com Port"_s);
    // Runs the event loop while it polls, so a box that opens a little later is still counted.
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList { shown });
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    tst_RemoteCall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_remotecall.moc"
