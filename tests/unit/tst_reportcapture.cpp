/*
 * Checks that a ReportCapture keeps the first notice and the first failure raised while it lives,
 * in place of a message box, and that boxes return once it is gone. ShowMessage and RunGuarded are
 * not told of the capture; being in scope is enough, so the braces in these tests decide what is
 * kept. Of nested captures the inner one takes what is raised until it ends, then the outer one
 * does.
 */
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/reportcapture.h"

#include "support/messageboxwatcher.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_ReportCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptInsteadOfShown_data();
    void keptInsteadOfShown();
    void innermostScopeKeepsWhatIsRaised();
    void outsideAScopeTheBoxShows_data();
    void outsideAScopeTheBoxShows();
};

void tst_ReportCapture::keptInsteadOfShown_data()
{
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("failures");
    // Plain strings, where QString() stands for none; whether a value is set is checked against
    // the lists of what was raised.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("failure");
    QTest::newRow("nothing raised") << QStringList() << QStringList() << QString() << QString();
    QTest::newRow("one notice") << QStringList { u"Port Already Open"_s } << QStringList()
                                << u"Port Already Open"_s << QString();
    QTest::newRow("one failure") << QStringList() << QStringList { u"Com1 is gone"_s } << QString()
                                 << u"Com1 is gone"_s;
    // Two failures fit in one scope because each gets its own RunGuarded, which stops the
    // exception before the next is thrown.
    QTest::newRow("the first of each is kept")
        << QStringList { u"first notice"_s, u"second notice"_s }
        << QStringList { u"first failure"_s, u"second failure"_s } << u"first notice"_s
        << u"first failure"_s;
    QTest::newRow("an empty notice still counts")
        << QStringList { QString() } << QStringList() << u""_s << QString();
}

void tst_ReportCapture::keptInsteadOfShown()
{
    QFETCH(QStringList, notices);
    QFETCH(QStringList, failures);
    QFETCH(QString, notice);
    QFETCH(QString, failure);
    MessageBoxWatcher boxes;
    {
        // Ends before the wait below, so a report merely put off until the end of the scope would
        // show as a box too.
        ReportCapture capture;
        for (const QString &text : std::as_const(notices))
            ShowMessage(text);
        for (const QString &message : std::as_const(failures))
            RunGuarded([&message] { throw Exception(message); });
        // For the empty notice this check expects true, and the next one compares two empty
        // strings; without it, an unset notice would pass as an empty one.
        QCOMPARE(capture.notice().has_value(), !notices.isEmpty());
        QCOMPARE(capture.notice().value_or(QString()), notice);
        QCOMPARE(capture.failure().has_value(), !failures.isEmpty());
        QCOMPARE(capture.failure().value_or(QString()), failure);
    }
    // A report that had been queued would open its box now.
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!TApplication::instance()->isShowingError());
}

void tst_ReportCapture::innermostScopeKeepsWhatIsRaised()
{
    MessageBoxWatcher boxes;
    ReportCapture outer;
    {
        ReportCapture inner;
        ShowMessage(u"inner notice"_s);
        QCOMPARE(inner.notice(), std::optional<QString>(u"inner notice"_s));
    }
    // Ending the inner capture hands nothing on to the outer one.
    QVERIFY(!outer.notice());
    // The outer capture must be current again here; with none in force this would open a box.
    ShowMessage(u"outer notice"_s);
    QCOMPARE(outer.notice(), std::optional<QString>(u"outer notice"_s));
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 0);
}

void tst_ReportCapture::outsideAScopeTheBoxShows_data()
{
    QTest::addColumn<bool>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("notice") << false << u"Please Select Com Port"_s;
    QTest::newRow("failure") << true << u"Com1 is gone."_s;
}

// Once the scope has ended, notices and reports are shown in boxes again.
void tst_ReportCapture::outsideAScopeTheBoxShows()
{
    QFETCH(bool, failure);
    QFETCH(QString, shown);
    MessageBoxWatcher boxes;
    {
        // Made and ended at once: a destructor that left it in force would keep the box from
        // showing.
        ReportCapture capture;
    }
    if (failure)
        RunGuarded([] { throw Exception(u"Com1 is gone"_s); });
    else
        ShowMessage(u"Please Select Com Port"_s);
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList { shown });
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    tst_ReportCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportcapture.moc"
