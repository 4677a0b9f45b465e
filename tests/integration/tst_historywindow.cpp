/*
 * Drives the main form in one process with no device attached, and checks the ways into its
 * history: the context menu, the Ctrl+H window and the record of board reports. The tests that
 * send input first bring a fresh form to the front through showActive, then send it synthetic
 * events and inspect the resulting menu or window. The last test shows nothing: it feeds reports
 * straight into the form's board state and reads back the events that were kept. Each test builds
 * its own form, so no state passes between them through it.
 */
#include "app/board/boardstate.h"
#include "app/board/history.h"
#include "app/historywindow.h"
#include "app/mainform.h"
#include "app/panelhistory.h"
#include "app/panelmenu.h"
#include "controls/chart/lanechart.h"
#include "toolkit/application.h"
#include "toolkit/label.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every control of the client area: its name, class, place and order.
QStringList controls(const TForm1 &form)
{
    QStringList out;
    for (const QObject *child : form.client()->children()) {
        // Children that are not widgets, such as layouts, have no geometry and are left out.
        if (const auto *widget = qobject_cast<const QWidget *>(child)) {
            const QRect r = widget->geometry();
            out << u"%1 %2 %3,%4 %5x%6"_s
                       .arg(widget->objectName(),
                           QLatin1StringView(widget->metaObject()->className()))
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        }
    }
    return out;
}

// Shows the window with the focus. A Wayland client cannot ask for the
// focus; the compositor gives it (Weston does to a window that it maps).
bool showActive(TForm1 &form)
{
    form.show();
    if (QGuiApplication::platformName() == u"wayland")
        return QTest::qWaitFor([&] { return form.isActiveWindow(); }, 10000);
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// QTest's key clicks reach no window shortcut on Qt's Wayland client in
// the shared compositor; the X11 end-to-end test presses them.
#define skipShortcutsOnWayland()                                                                   \
    do {                                                                                           \
        if (QGuiApplication::platformName() == u"wayland")                                         \
            QSKIP("window shortcuts are pressed by tst_e2e_history on X11");                       \
    } while (false)

HistoryWindow *historyWindow()
{
    // Hidden top-level widgets are listed too, so a window that was closed but not destroyed is
    // still found.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<HistoryWindow *>(widget))
            return window;
    }
    return nullptr;
}

} // namespace

class tst_HistoryWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void menuOpens_data();
    void menuOpens();
    void controlH_opensTheWindowAndKeepsTheLayout();
    void historyKeepsWhatTheBoardReported();
};

void tst_HistoryWindow::init()
{
    // QTest forgets this setting after each test function, so it is made again here. The negative
    // lookahead lets through only warnings that begin with the quoted text; any other fails the
    // test.
    QTest::failOnWarning(QRegularExpression(u"^(?!This plugin does not support).*"_s));
}

void tst_HistoryWindow::menuOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right button on a label") << u"mouse"_s;
    // The Menu key becomes a request in the platform plugin (xcb), not on
    // the offscreen platform: tst_e2e_history presses it under X11.
    QTest::newRow("shift+F10") << u"shift+F10"_s;
}

void tst_HistoryWindow::menuOpens()
{
    QFETCH(QString, how);
    TForm1 form;
    QVERIFY(showActive(form));
    // The menu does not exist until the first request for it.
    QCOMPARE(form.panelMenu().menu(), nullptr);
    if (how == u"mouse") {
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(5, 5), form.R2lbl->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form.R2lbl, &event);
    } else {
        // The macro expands in place, so the return inside QSKIP leaves this test; from a helper
        // function it would only come back here.
        skipShortcutsOnWayland();
        QTest::keyClick(form.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    }
    QMenu *menu = form.panelMenu().menu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction *> items = menu->actions();
    QVERIFY(!items.isEmpty());
    QCOMPARE(items.first()->text(), u"History\u2026"_s);
    QCOMPARE(items.first()->shortcut(), QKeySequence(u"Ctrl+H"_s));
    QVERIFY(items.first()->isShortcutVisibleInContextMenu());
    menu->close();
}

void tst_HistoryWindow::controlH_opensTheWindowAndKeepsTheLayout()
{
    TForm1 form;
    QVERIFY(showActive(form));
    const QStringList before = controls(form);
    // This is the viewport's size as if no scroll bars were shown, so a scroll bar coming or going
    // does not change it.
    const QSize clientSize = form.scrollArea()->maximumViewportSize();
    // Checked before the key press, so that the window found afterwards must be the one Ctrl+H
    // made.
    QCOMPARE(historyWindow(), nullptr);
    skipShortcutsOnWayland();
    QTest::keyClick(&form, Qt::Key_H, Qt::ControlModifier);
    HistoryWindow *window = historyWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"History \u2014 Tervane Control"_s);
    QVERIFY(window->chart()->source());
    QCOMPARE(controls(form), before);
    QCOMPARE(form.scrollArea()->maximumViewportSize(), clientSize);
    // Opened again: the same window.
    window->close();
    // The old pointer is compared below, which relies on close() hiding the window rather than
    // deleting it.
    QTest::keyClick(&form, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(historyWindow(), window);
    QVERIFY(window->isVisible());
}

void tst_HistoryWindow::historyKeepsWhatTheBoardReported()
{
    TForm1 form;
    form.board().portConnected(1);
    form.board().reportRelay(2, true);
    // The same state reported twice must add no second event.
    form.board().reportRelay(2, true);
    form.board().reportTemperature(25);
    QStringList kept;
    form.history().history().forEachKept(
        [&](const BoardEvent &event) {
            // The kind is written as its enum number, so renumbering the kinds breaks the expected
            // text: "0 2 1" is kind 0, number 2, value 1.
            kept << u"%1 %2 %3"_s.arg(int(event.kind)).arg(event.number).arg(event.value);
        },
        {});
    // Connected Com1, relay 2 on once, the temperature.
    QCOMPARE(kept, (QStringList { u"3 1 0"_s, u"0 2 1"_s, u"2 0 25"_s }));
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    tst_HistoryWindow test;
    // The number of failed tests becomes the exit code, so zero means success.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historywindow.moc"
