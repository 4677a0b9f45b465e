/*
 * Checks the menu item that starts and stops recording the board's events to a file, using a whole
 * main form. A test replaces the question for a path through setAskPath(), triggers the item and
 * then looks at the recorder's path and the item's text, which must change together. Qt Test calls
 * init() before each test function and data row. The temporary folder belongs to the test object
 * and outlives the single tests, so they use file names of their own.
 */
#include "app/board/boardrecorder.h"
#include "app/board/boardstate.h"
#include "app/mainform.h"
#include "app/panelmenu.h"
#include "app/recordmenu.h"
#include "support/messageboxwatcher.h"
#include "toolkit/application.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_RecordMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void itemStartsAndStops();
    void cancelledDialogChangesNothing();
    void fileThatCannotBeOpenedIsOneBox_data();
    void fileThatCannotBeOpenedIsOneBox();
    void shortcutWorksInTheWindow();
    void drivesTheItemItIsGiven();
    void itemIsInTheContextMenu();

private:
    QTemporaryDir m_dir;
};

void tst_RecordMenu::init()
{
    // The pattern matches every message that does not begin with the plugin's notice, so another
    // warning fails the test. Qt Test drops such patterns at the end of a test function, so they
    // are set again here each time.
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
    QVERIFY(m_dir.isValid());
}

void tst_RecordMenu::itemStartsAndStops()
{
    TForm1 form;
    QAction *item = form.recordMenu().action();
    QCOMPARE(item->text(), u"Record to File\u2026"_s);
    QCOMPARE(item->shortcut(), QKeySequence(u"Ctrl+R"_s));
    const QString path = m_dir.filePath(u"menu.csv"_s);
    QString suggested;
    form.recordMenu().setAskPath([&path, &suggested](QWidget *, const QString &offered) {
        suggested = offered;
        return path;
    });
    item->trigger();
    QCOMPARE(suggested, QDir::homePath() + u"/tervane-board.csv"_s);
    QCOMPARE(form.recorder().path(), path);
    QCOMPARE(item->text(), u"Stop Recording"_s);
    form.board().reportTemperature(30);
    item->trigger();
    QCOMPARE(form.recorder().path(), QString());
    QCOMPARE(item->text(), u"Record to File\u2026"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two lines ending in \r\n split into three parts, the last one empty; the \r stays on the
    // first two.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QByteArray("time,port,event,number,value\r"));
    // Only the end is compared, because the time in front differs from run to run. A temperature
    // leaves the port and number columns empty.
    QVERIFY2(lines.at(1).endsWith(",,temperature,,30\r"), lines.at(1).constData());
    // The dialog opens where the last file was.
    item->trigger();
    QCOMPARE(suggested, m_dir.path() + u"/tervane-board.csv"_s);
}

void tst_RecordMenu::cancelledDialogChangesNothing()
{
    TForm1 form;
    QSignalSpy changed(&form.recorder(), &BoardRecorder::recordingChanged);
    QVERIFY(changed.isValid());
    // An empty path stands for a cancelled dialog. The spy shows that the recorder was not even
    // started and stopped again, which the item's text alone could not tell.
    form.recordMenu().setAskPath([](QWidget *, const QString &) { return QString(); });
    form.recordMenu().action()->trigger();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(form.recordMenu().action()->text(), u"Record to File\u2026"_s);
}

void tst_RecordMenu::fileThatCannotBeOpenedIsOneBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a missing folder") << u"missing/board.csv"_s << u"No such file or directory"_s;
    QTest::newRow("a folder") << QString() << u"Is a directory"_s;
}

void tst_RecordMenu::fileThatCannotBeOpenedIsOneBox()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // An empty name in the table means the temporary folder itself, whose path is known only at
    // run time. It exists but cannot be opened as a file.
    const QString path = name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    TForm1 form;
    form.show();
    form.recordMenu().setAskPath([&path](QWidget *, const QString &) { return path; });
    MessageBoxWatcher boxes;
    form.recordMenu().action()->trigger();
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes().at(0).title, u"tst_recordmenu"_s);
    QCOMPARE(boxes.texts(), QStringList { u"Cannot record to %1: %2."_s.arg(path, reason) });
    QCOMPARE(form.recorder().path(), QString());
    QCOMPARE(form.recordMenu().action()->text(), u"Record to File\u2026"_s);
    // The event loop runs on for a while, so that a second box for the same failure would have
    // time to appear.
    QTest::qWait(50);
    QCOMPARE(boxes.count(), 1);
}

void tst_RecordMenu::shortcutWorksInTheWindow()
{
    TForm1 form;
    form.show();
    form.activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key must not be
    // sent before this holds.
    QTRY_VERIFY(form.isActiveWindow());
    const QString path = m_dir.filePath(u"shortcut.csv"_s);
    form.recordMenu().setAskPath([&path](QWidget *, const QString &) { return path; });
    QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(form.recorder().path(), path);
    QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(form.recorder().path(), QString());
}

void tst_RecordMenu::drivesTheItemItIsGiven()
{
    TForm1 form;
    QAction item(u"an item"_s);
    RecordMenu recordMenu(form, form.recorder(), &item);
    QCOMPARE(recordMenu.action(), &item);
    QCOMPARE(item.text(), u"Record to File\u2026"_s);
    QCOMPARE(item.shortcut(), QKeySequence(u"Ctrl+R"_s));
    const QString path = m_dir.filePath(u"item.csv"_s);
    recordMenu.setAskPath([&path](QWidget *, const QString &) { return path; });
    item.trigger();
    QCOMPARE(form.recorder().path(), path);
    QCOMPARE(item.text(), u"Stop Recording"_s);
    // Stopping the recorder directly, without the item, shows that the text follows the recorder's
    // state and not the clicks.
    form.recorder().stop();
    QCOMPARE(item.text(), u"Record to File\u2026"_s);
}

void tst_RecordMenu::itemIsInTheContextMenu()
{
    TForm1 form;
    // The item is one the context menu made (its addItem() lists it in the
    // menu and puts it on the window, for its shortcut).
    QAction *item = form.recordMenu().action();
    QCOMPARE(item->parent(), &form.panelMenu());
    QVERIFY(form.actions().contains(item));
    QCOMPARE(item->text(), u"Record to File\u2026"_s);
    QCOMPARE(item->shortcut(), QKeySequence(u"Ctrl+R"_s));
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // Windows open and close throughout the run; closing the last one must not ask the application
    // to quit while tests remain.
    app.setQuitOnLastWindowClosed(false);
    tst_RecordMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordmenu.moc"
