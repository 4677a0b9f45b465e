/*
 * Checks how the application object names itself and reports failures. Two table-driven tests
 * compare plain text functions with expected strings. The other two open real message boxes, so
 * each first starts a timer that finds the active modal box, notes what it shows and accepts it;
 * without that the box would stay open. They need the TApplication made in main().
 */
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/guarded.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

class tst_Application : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each _data slot first and then its namesake once for each row.
    void titleFromPath_data();
    void titleFromPath();
    void errorReportText_data();
    void errorReportText();
    void failureInHandlerShowsOneReport();
    void boxesShowMarkupAsText_data();
    void boxesShowMarkupAsText();
};

void tst_Application::titleFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The rows expect the file name up to its first dot, with the first character kept and the
    // rest in lower case: PANEL.EXE becomes Panel.
    QTest::newRow("windows name upper case") << u"C:/PROGS/PANEL.EXE"_s << u"Panel"_s;
    QTest::newRow("plain linux name") << u"/usr/bin/tervane-panel"_s << u"tervane-panel"_s;
    QTest::newRow("cut at first dot") << u"/opt/My.Panel.bin"_s << u"My"_s;
    QTest::newRow("first letter kept as is") << u"/x/pANEL"_s << u"panel"_s;
    QTest::newRow("dot in a folder name only") << u"/a.b/Tool"_s << u"Tool"_s;
    QTest::newRow("single character") << u"/bin/Q"_s << u"Q"_s;
    // The first dot is the first character here, so nothing is left before it.
    QTest::newRow("name starting with a dot") << u"/bin/.hidden"_s << QString();
}

void tst_Application::titleFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFromPath(path), title);
}

void tst_Application::errorReportText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is expected only when the last character has a higher code than the full stop,
    // 0x2E: "5" is 0x35 and gets one, "!" is 0x21 and does not.
    QTest::newRow("letter gets a full stop") << u"Port is gone"_s << u"Port is gone."_s;
    QTest::newRow("digit sorts after the full stop") << u"Error 5"_s << u"Error 5."_s;
    QTest::newRow("question mark sorts after it") << u"Why?"_s << u"Why?."_s;
    QTest::newRow("full stop kept single") << u"Done."_s << u"Done."_s;
    QTest::newRow("exclamation sorts before it") << u"Stop!"_s << u"Stop!"_s;
    QTest::newRow("closing parenthesis sorts before it") << u"(x)"_s << u"(x)"_s;
    QTest::newRow("empty stays empty") << QString() << QString();
}

void tst_Application::errorReportText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorReportText(message), shown);
}

void tst_Application::failureInHandlerShowsOneReport()
{
    auto *app = TApplication::instance();
    QVERIFY(app);
    // Declared before the watcher, which writes to these lists by reference, so the watcher is
    // destroyed first.
    QStringList seen;
    QList<QMessageBox::Icon> icons;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen << box->windowTitle() + u'|' + box->text();
            icons << box->icon();
            // A second failure while the box is open shows no second box.
            if (seen.size() == 1)
                RunGuarded([] { throw Exception(u"Second failure"_s); });
            // Closes the box after the second failure was raised, so that failure meets a report
            // still open.
            box->accept();
        }
    });
    watcher.start();
    RunGuarded([] { throw Exception(u"Device is gone"_s); });
    // Holds whether the box opens inside the guarded call or later from the event loop.
    QTRY_COMPARE(seen.size(), 1);
    // Leaves time for about ten more ticks of the 20 ms watcher, so a second box would be caught
    // and lengthen the list.
    QTest::qWait(200);
    // The report's text carries the full stop that the thrown message lacked.
    QCOMPARE(seen, QStringList { app->title() + u"|Device is gone."_s });
    QCOMPARE(icons.value(0), QMessageBox::Critical);
    // The flag must be down again once the box is closed, not just while no failure has happened.
    QVERIFY(!app->isShowingError());
}

void tst_Application::boxesShowMarkupAsText_data()
{
    QTest::addColumn<bool>("errorReport");
    QTest::newRow("error report") << true;
    QTest::newRow("notice") << false;
}

// A device path can hold anything, markup included: a box shows it as it is.
void tst_Application::boxesShowMarkupAsText()
{
    QFETCH(bool, errorReport);
    // Ends in a full stop, so the error report adds none and both rows can expect the same text.
    const QString text = u"Com1 (/tmp/<b>x</b>&amp;) does not exist."_s;
    QString shown;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // What the box's label displays, as a reader sees it.
        for (auto *label : box->findChildren<QLabel *>()) {
            // Passes over the box's other labels. If the message had been altered on its way, no
            // label would match, shown would stay empty and the wait below would fail.
            if (label->text() != text)
                continue;
            // Repeats the label's own choice between rich and plain text. Read as markup, the
            // message would come out as "Com1 (/tmp/x&) does not exist." and fail the comparison;
            // read as plain text it stays whole.
            QTextDocument rendered;
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                rendered.setHtml(label->text());
            else
                rendered.setPlainText(label->text());
            shown = rendered.toPlainText();
        }
        box->accept();
    });
    // Started before the box opens, as the call that shows it may not return until the box is
    // closed.
    watcher.start();
    if (errorReport)
        RunGuarded([&text] { throw Exception(text); });
    else
        ShowMessage(text);
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown, text);
}

int main(int argc, char **argv)
{
    // Made by hand because the tests ask for TApplication::instance(), which a plain QApplication
    // would not provide.
    TApplication app(argc, argv);
    tst_Application test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
