/*
 * Runs the history window's File menu against a real board state: saving to a file, opening a
 * record in a window of its own, and the reports when something fails. init() builds BoardState
 * and PanelHistory afresh for each test and cleanup() takes them down. A message handler collects
 * the reports in a shared list. answerDialog() fills in the file dialog from a timer, so it has to
 * be called before the menu item is triggered.
 */
#include "app/board/boardstate.h"
#include "app/board/history.h"
#include "app/historywindow.h"
#include "app/panelhistory.h"
#include "app/recordwindow.h"
#include "controls/chart/lanechart.h"
#include "toolkit/guarded.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// What the window reports: without the panel's application object a report
// is a warning of tervane.panel with the text of the error box, its full
// stop included.
QStringList reports;
QtMessageHandler otherMessages = nullptr;

// Both the level and the category have to match; anything else goes on to the handler that was
// installed before, so Qt Test still sees it.
void keepReport(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "tervane.panel") == 0) {
        reports.append(message);
        return;
    }
    otherMessages(type, context, message);
}

QAction *item(const HistoryWindow &window, const QString &text)
{
    for (QAction *action : window.fileMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Answers the file dialog of that name with the path, once it shows.
void answerDialog(const QString &name, const QString &path)
{
    // Runs from the event loop, so only once the dialog or the test lets events through, and
    // queues itself again until a visible dialog of that name turns up.
    QTimer::singleShot(0, qApp, [name, path] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->objectName() == name && dialog->isVisible()) {
                dialog->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog; the call is virtual
                // and still reaches the file dialog's own.
                static_cast<QDialog *>(dialog)->accept();
                return;
            }
        }
        answerDialog(name, path);
    });
}

// A window that is closed but not yet deleted does not count, since only visible ones are taken.
QList<RecordWindow *> recordWindows()
{
    QList<RecordWindow *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<RecordWindow *>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

constexpr char record[] = "time,port,event,number,value\r\n"
                          "2026-12-18T04:00:00.000+00:00,Com3,connected,,\r\n"
                          "2026-12-18T04:00:01.000+00:00,Com3,relay,4,1\r\n"
                          "2026-12-18T04:00:02.000+00:00,Com3,temperature,,99\r\n";

} // namespace

class tst_HistoryFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void itemsAndKeys();
    void saveWritesWhatIsKept();
    void saveToAPathThatCannotBeWritten();
    void openShowsTheRecord();
    void unreadableLinesAreOneReport();
    void missingRecordOpensNoWindow();

private:
    QTemporaryDir m_dir;
    // PanelHistory is built on this object, so the board is declared first and destroyed last.
    std::unique_ptr<BoardState> m_board;
    std::unique_ptr<PanelHistory> m_history;
};

void tst_HistoryFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    otherMessages = qInstallMessageHandler(keepReport);
    // The dialogs are Qt's own, the ones that objectName() finds.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void tst_HistoryFiles::init()
{
    // Pins local time to UTC; tzset() makes the C library take up the variable.
    qputenv("TZ", "UTC");
    tzset();
    reports.clear();
    m_board = std::make_unique<BoardState>();
    m_history = std::make_unique<PanelHistory>(m_board.get());
    m_history->showWindow();
}

void tst_HistoryFiles::cleanup()
{
    // Goes before the board it was built on. It also has to take its record windows along:
    // unreadableLinesAreOneReport() leaves one open, and the check below wants none.
    m_history.reset();
    m_board.reset();
    QVERIFY(recordWindows().isEmpty());
    qunsetenv("TZ");
    tzset();
}

void tst_HistoryFiles::itemsAndKeys()
{
    const HistoryWindow &window = *m_history->window();
    QStringList texts;
    for (const QAction *action : window.fileMenu()->actions())
        texts.append(action->text());
    QCOMPARE(texts,
        QStringList(
            { u"&Open Record\u2026"_s, u"Save History &As\u2026"_s, QString(), u"&Close"_s }));
    QCOMPARE(item(window, u"&Open Record\u2026"_s)->shortcut(), QKeySequence(u"Ctrl+O"_s));
    QCOMPARE(
        item(window, u"Save History &As\u2026"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+S"_s));
}

void tst_HistoryFiles::saveWritesWhatIsKept()
{
    // Port 2 is the Com2 in each line expected below, the relay's and the temperature's too.
    m_board->portConnected(2);
    m_board->reportRelay(3, true);
    m_board->reportTemperature(41);
    const QString path = m_dir.filePath(u"saved.csv"_s);
    answerDialog(u"saveHistoryDialog"_s, path);
    item(*m_history->window(), u"Save History &As\u2026"_s)->trigger();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine(), QByteArray("time,port,event,number,value\r\n"));
    QStringList lines;
    // Each after its time, "2026-12-18T04:00:00.000+00:00".
    while (!file.atEnd())
        lines.append(QString::fromUtf8(file.readLine().sliced(29)));
    QCOMPARE(lines,
        QStringList({ u",Com2,connected,,\r\n"_s, u",Com2,relay,3,1\r\n"_s,
            u",Com2,temperature,,41\r\n"_s }));
    QCOMPARE(reports, QStringList());
}

void tst_HistoryFiles::saveToAPathThatCannotBeWritten()
{
    m_board->reportRelay(3, true);
    const QString path = m_dir.filePath(u"no-such-folder/history.csv"_s);
    answerDialog(u"saveHistoryDialog"_s, path);
    item(*m_history->window(), u"Save History &As\u2026"_s)->trigger();
    // Qt's dialog takes a path into a missing folder as one under the folder
    // it shows, so only its end is the one given.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.constFirst().startsWith(u"Cannot save the record to /"_s)
            && reports.constFirst().endsWith(path + u": No such file or directory."_s),
        qPrintable(reports.constFirst()));
    // A failed save does not make the folder either.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"no-such-folder"_s)));
}

void tst_HistoryFiles::openShowsTheRecord()
{
    const QString path = m_dir.filePath(u"board.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(record);
    // Closing writes out what is still buffered, before the window reads the file.
    file.close();
    answerDialog(u"openRecordDialog"_s, path);
    item(*m_history->window(), u"&Open Record\u2026"_s)->trigger();

    QCOMPARE(recordWindows().size(), 1);
    // Turns null when the window is deleted, which the end of the test waits for.
    const QPointer<RecordWindow> window = recordWindows().constFirst();
    QCOMPARE(window->windowTitle(), u"board.csv \u2014 History \u2014 Tervane Control"_s);
    QCOMPARE(window->history().exactCount(), std::size_t(3));
    // Tried again while events run, since the text may follow later than the window. Lanes the
    // record does not name have no value; its relay 4 and its temperature give On and 99.
    QTRY_VERIFY2(window->chart()->accessibleDescription().endsWith(
                     u"Relay1 no value, Relay2 no value, Relay3 no value, Relay4 On, Input1 no "
                     "value, Input2 no value, Input3 no value, Input4 no value, Temp 99"_s),
        qPrintable(window->chart()->accessibleDescription()));
    QCOMPARE(reports, QStringList());
    // Its own File menu opens and saves as well.
    QVERIFY(item(*window, u"&Open Record\u2026"_s));
    QVERIFY(item(*window, u"Save History &As\u2026"_s));

    window->close();
    QTRY_VERIFY(window.isNull());
}

void tst_HistoryFiles::unreadableLinesAreOneReport()
{
    const QString path = m_dir.filePath(u"broken.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(record) + "not a line of a record\r\n"
        + "2026-12-18T04:00:03.000+00:00,Com3,input,1,1\r\n"
        + "2026-12-18T04:00:04.000+00:00,Com3,input,2,1\r\n"
        + "2026-12-18T04:00:05.000+00:00,Com3,inp");
    file.close();
    RunGuarded([&] { m_history->openRecord(path); });

    QCOMPARE(reports,
        QStringList({ u"Line 5 of %1 cannot be read; line 8, the last, is cut off."_s.arg(path) }));
    // Broken lines do not keep the window from opening: the 3 events of the record and the 2
    // inputs make 5.
    QCOMPARE(recordWindows().size(), 1);
    // The lines before and after it.
    QCOMPARE(recordWindows().constFirst()->history().exactCount(), std::size_t(5));
}

void tst_HistoryFiles::missingRecordOpensNoWindow()
{
    const QString path = m_dir.filePath(u"missing.csv"_s);
    RunGuarded([&] { m_history->openRecord(path); });
    // Unlike with broken lines there is nothing to show, so the failure is one report and no
    // window.
    QCOMPARE(reports,
        QStringList({ u"Cannot open the record %1: No such file or directory."_s.arg(path) }));
    QVERIFY(recordWindows().isEmpty());
}

// The windows and dialogs are widgets, which need the full application and not just the core one.
QTEST_MAIN(tst_HistoryFiles)
#include "tst_historyfiles.moc"
