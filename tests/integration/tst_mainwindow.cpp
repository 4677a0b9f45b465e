/*
 * Builds the main window without opening a serial port and checks what an operator sees and can
 * do: frame, places, texts, colours, hints, focus, scrolling and closing. Each test makes its own
 * TForm1, so no state passes from one to the next, and controls are reached through the form's
 * members or by object name below its client widget. Data functions supply the rows for the
 * table-driven tests. Before each test init() turns warnings into failures, and main() creates the
 * toolkit's application object before any window exists.
 */
#include "app/mainform.h"
#include "toolkit/application.h"
#include "toolkit/bevel.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_MainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void windowFrame();
    void controlPlaces_data();
    void controlPlaces();
    void labelTexts_data();
    void labelTexts();
    void radioGroupItemsInOneRow();
    void speedButtonsShowHintsAndPictures();
    void onlyTheRadioGroupTakesFocus();
    void smallWindowScrollsAndOnlyTopBevelFollowsWidth();
    void tickMayCloseOrFreeTheWindow_data();
    void tickMayCloseOrFreeTheWindow();
};

void tst_MainWindow::init()
{
    // The negative lookahead lets through only messages that start with this sentence, which some
    // platform plugins print; any other warning fails the test. Qt Test drops the setting after
    // each test function, so it belongs in init().
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
}

void tst_MainWindow::windowFrame()
{
    TForm1 form;
    // Constructing the window is enough to set the global pointer.
    QCOMPARE(Form1, &form);
    QCOMPARE(form.windowTitle(), u"Tervane Control"_s);
    // The client area; on Wayland the window draws its frame around it.
    QCOMPARE(form.scrollArea()->maximumViewportSize(), QSize(523, 309));
    // Read before the window is shown, since a window manager may place a visible window
    // elsewhere.
    QCOMPARE(form.pos(), QPoint(323, 113));
    const Qt::WindowFlags flags = form.windowFlags();
    // This flag switches off the default title bar hints, so only those named explicitly remain: a
    // title, but no system menu and no buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // QFont returns the family that was asked for, so this holds even where the font is not
    // installed.
    QCOMPARE(form.font().family(), u"MS Sans Serif"_s);
    // A size in pixels keeps the fixed places below independent of the screen's resolution; a font
    // set in points would return -1 here.
    QCOMPARE(form.font().pixelSize(), 11);
}

void tst_MainWindow::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    // As wide as the 523-pixel client area. Bevel2 below is 10 pixels narrower, and only Bevel1
    // grows with the window.
    QTest::newRow("Bevel1") << u"Bevel1"_s << QRect(0, 0, 523, 49);
    QTest::newRow("Bevel2") << u"Bevel2"_s << QRect(0, 280, 513, 26);
    QTest::newRow("Connectbtn") << u"Connectbtn"_s << QRect(352, 8, 49, 33);
    QTest::newRow("DisConbtn") << u"DisConbtn"_s << QRect(408, 8, 49, 33);
    QTest::newRow("Exitbtn") << u"Exitbtn"_s << QRect(480, 8, 25, 33);
    QTest::newRow("ComSetRadio") << u"ComSetRadio"_s << QRect(8, 8, 329, 33);
    QTest::newRow("R1Onbtn") << u"R1Onbtn"_s << QRect(96, 128, 23, 22);
    QTest::newRow("R4Offbtn") << u"R4Offbtn"_s << QRect(368, 128, 23, 22);
    // The LEDs stand 80 pixels apart: 120, 200, 280, 360.
    QTest::newRow("LED1") << u"LED1"_s << QRect(120, 200, 15, 15);
    QTest::newRow("LED2") << u"LED2"_s << QRect(200, 200, 15, 15);
    QTest::newRow("LED3") << u"LED3"_s << QRect(280, 200, 15, 15);
    QTest::newRow("LED4") << u"LED4"_s << QRect(360, 200, 15, 15);
}

void tst_MainWindow::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    TForm1 form;
    form.show();
    // Looks through all levels below the client and gives null for an unknown name, so the next
    // check must come before the geometry is read.
    auto *control = form.client()->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), bounds);
}

void tst_MainWindow::labelTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<TColor>("color");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("italic");
    QTest::newRow("Label1") << u"Label1"_s << QPoint(8, 288) << u"Status:"_s << clWindowText << 11
                            << false;
    // The texts and colours of a window that has never connected: the state and all four relays
    // start in red.
    QTest::newRow("Statelbl") << u"Statelbl"_s << QPoint(64, 288) << u"Disconnected"_s << clRed
                              << 11 << false;
    QTest::newRow("Tmplbl") << u"Tmplbl"_s << QPoint(192, 64) << u"Temp:"_s << clBlue << 19 << true;
    QTest::newRow("R1lbl") << u"R1lbl"_s << QPoint(96, 104) << u"Relay1 Off"_s << clRed << 11
                           << false;
    QTest::newRow("R2lbl") << u"R2lbl"_s << QPoint(176, 104) << u"Relay2 Off"_s << clRed << 11
                           << false;
    QTest::newRow("R3lbl") << u"R3lbl"_s << QPoint(256, 104) << u"Relay3 Off"_s << clRed << 11
                           << false;
    QTest::newRow("R4lbl") << u"R4lbl"_s << QPoint(336, 104) << u"Relay4 Off"_s << clRed << 11
                           << false;
    // One label heads all four LEDs, so the runs of blanks decide where each word stands above its
    // LED.
    QTest::newRow("Label3: 12, 12 and 10 blanks")
        << u"Label3"_s << QPoint(104, 176)
        << u"Input1            Input2            Input3          Input4"_s << clNavy << 11 << false;
}

void tst_MainWindow::labelTexts()
{
    QFETCH(QString, name);
    QFETCH(QPoint, topLeft);
    QFETCH(QString, caption);
    QFETCH(TColor, color);
    QFETCH(int, pixelSize);
    QFETCH(bool, italic);
    TForm1 form;
    form.show();
    auto *label = form.client()->findChild<TLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->pos(), topLeft);
    QCOMPARE(label->Caption(), caption);
    QCOMPARE(label->FontColor(), color);
    QCOMPARE(label->font().family(), u"MS Sans Serif"_s);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    // Every label in the table is bold, so this needs no column, unlike italic, which only Tmplbl
    // has.
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().italic(), italic);
    // The label sizes itself to its caption.
    QCOMPARE(label->size(), label->sizeHint());
    // Its text is drawn in its colour: some pixel of it has exactly that colour.
    const QImage image = label->grab().toImage();
    // rgb() is fully opaque, and the comparison covers alpha as well. Smoothed edges of letters
    // are blends and do not match, which is why one exact pixel is enough.
    const QRgb wanted = ColorToQColor(color).rgb();
    // Both loops test it, so the search ends at the first match.
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            found = image.pixel(x, y) == wanted;
    QVERIFY2(found, "no pixel in the label's colour");
}

void tst_MainWindow::radioGroupItemsInOneRow()
{
    TForm1 form;
    form.show();
    TRadioGroup *group = form.ComSetRadio;
    // The blanks at either end are part of the title.
    QCOMPARE(group->title(), u" Communication Port Setting "_s);
    QCOMPARE(
        group->Items(), (QStringList { u"None"_s, u"Com1"_s, u"Com2"_s, u"Com3"_s, u"Com4"_s }));
    // Index 0 is "None": a new window has no port chosen.
    QCOMPARE(group->ItemIndex(), 0);
    for (int index = 0; index < 5; ++index) {
        const QRadioButton *radio = group->button(index);
        QCOMPARE(radio->text(), group->Items().at(index));
        // Five items of 63 pixels starting at 8 end at 323, inside the group's width of 329; the
        // last one starts at 8 + 63 * 4 = 260.
        QCOMPARE(radio->x(), 8 + 63 * index);
        QCOMPARE(radio->width(), 63);
        QCOMPARE(radio->y(), group->button(0)->y());
        // bottom() is the last row the button covers, so it has to be less than the height for the
        // button to fit.
        QVERIFY(radio->geometry().bottom() < group->height());
    }
}

void tst_MainWindow::speedButtonsShowHintsAndPictures()
{
    TForm1 form;
    const QList<QPair<TSpeedButton *, QString>> buttons {
        { form.Connectbtn, u"Connect"_s },
        { form.DisConbtn, u"Disconnect"_s },
        { form.Exitbtn, u"Exit"_s },
        { form.R1Onbtn, u"On Relay1"_s },
        { form.R1Offbtn, u"Off Relay1"_s },
        { form.R2Onbtn, u"On Relay2"_s },
        { form.R2Offbtn, u"Off Relay2"_s },
        { form.R3Onbtn, u"On Relay3"_s },
        { form.R3Offbtn, u"Off Relay3"_s },
        { form.R4Onbtn, u"On Relay4"_s },
        { form.R4Offbtn, u"Off Relay4"_s },
    };
    // Makes the list complete: a button added to the window but not listed here fails the test.
    QCOMPARE(form.client()->findChildren<TSpeedButton *>().size(), buttons.size());
    for (const auto &[button, hint] : buttons) {
        QCOMPARE(button->Hint(), hint);
        QCOMPARE(button->toolTipDuration(), 2500);
        // The buttons carry only a picture, so the hint is their only wording.
        QCOMPARE(button->text(), QString());
        // They are enabled although no port is open.
        QVERIFY(button->isEnabled());
        QVERIFY2(!button->currentGlyph().isNull(), qPrintable(hint));
    }
    QCOMPARE(form.Connectbtn->currentGlyph().size(), QSize(32, 32));
    // Row 15 is therefore the bottom row of this picture, the one the transparency check reads.
    QCOMPARE(form.Exitbtn->currentGlyph().size(), QSize(16, 16));
    QCOMPARE(form.R1Onbtn->currentGlyph().size(), QSize(16, 16));
    // The bottom-left colour of a picture is transparent.
    QCOMPARE(qAlpha(form.Exitbtn->currentGlyph().pixel(0, 15)), 0);
    // Asked of the application's style, so the delay of half a second applies to all hints and not
    // to one button.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    // No other control has a hint.
    for (QWidget *widget : form.client()->findChildren<QWidget *>()) {
        if (!qobject_cast<TSpeedButton *>(widget))
            QVERIFY2(widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    }
}

void tst_MainWindow::onlyTheRadioGroupTakesFocus()
{
    TForm1 form;
    form.show();
    if (QGuiApplication::platformName() == u"wayland") {
        // A Wayland client cannot ask for the focus; the compositor gives
        // it (Weston does to a window that it maps).
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 10000);
    } else {
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    // One press more than there are radio buttons, so focus that moved on to another control would
    // be noticed.
    for (int press = 0; press < 6; ++press) {
        QTest::keyClick(&form, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The radio buttons are direct children of the group, so the parent tells whether the
        // focus is still inside.
        QCOMPARE(focused->parentWidget(), form.ComSetRadio);
    }
    // Clicking a speed button must not take the focus away from the group.
    QTest::mouseClick(form.DisConbtn, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget()->parentWidget(), form.ComSetRadio);
    // Arrow keys move the selection within the group.
    form.ComSetRadio->button(0)->setFocus();
    // Sent to the focused radio button, the first one; the selection moves from "None" to "Com1".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(form.ComSetRadio->ItemIndex(), 1);
}

void tst_MainWindow::smallWindowScrollsAndOnlyTopBevelFollowsWidth()
{
    TForm1 form;
    form.show();
    // Smaller than the 523 by 309 client area in both directions, so both scroll bars are needed.
    form.resize(300, 200);
    QTRY_VERIFY(form.scrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(form.scrollArea()->verticalScrollBar()->isVisible());
    // The button ends at x = 505, beyond the visible 300 pixels, yet keeps its place: controls are
    // scrolled to, not moved or squeezed.
    QCOMPARE(form.Exitbtn->geometry(), QRect(480, 8, 25, 33));
    // Scrolling reaches the far corner of the status bevel.
    form.scrollArea()->horizontalScrollBar()->setValue(
        form.scrollArea()->horizontalScrollBar()->maximum());
    form.scrollArea()->verticalScrollBar()->setValue(
        form.scrollArea()->verticalScrollBar()->maximum());
    // The part of the client now in view, in the client's own coordinates, as the bevel's geometry
    // is. The corner it must contain is (512, 305).
    const QRect visible(form.client()->mapFrom(form.scrollArea()->viewport(), QPoint(0, 0)),
        form.scrollArea()->viewport()->size());
    QVERIFY(visible.contains(form.Bevel2->geometry().bottomRight()));

    // Larger than the client area, so the scroll bars go away and there is width to spare for the
    // top bevel.
    form.resize(700, 400);
    QTRY_VERIFY(!form.scrollArea()->horizontalScrollBar()->isVisible());
    // The client width: the window's, less the 4-pixel frame at either
    // side that the window draws itself on Wayland.
    const int clientWidth = QGuiApplication::platformName() == u"wayland" ? 700 - 8 : 700;
    QCOMPARE(form.Bevel1->width(), clientWidth);
    QCOMPARE(form.Bevel2->width(), 513);
}

void tst_MainWindow::tickMayCloseOrFreeTheWindow_data()
{
    QTest::addColumn<bool>("free");
    QTest::newRow("Exit pressed from a tick") << false;
    QTest::newRow("the window freed by a tick") << true;
}

void tst_MainWindow::tickMayCloseOrFreeTheWindow()
{
    QFETCH(bool, free);
    auto form = std::make_unique<TForm1>();
    // Turns null when the window is deleted, so it can be asked about the window after the handler
    // has freed it.
    QPointer<TForm1> window = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    int ticks = 0;
    // Replaces the window's own tick handler. The timer has to cope with its handler closing the
    // window, or destroying it while the handler is still running.
    form->Timer1->setOnTimer([&](QObject *sender) {
        // Counted first, because after form.reset() the window whose timer runs this handler no
        // longer exists.
        ++ticks;
        window->ExitbtnClick(sender);
        if (free)
            form.reset();
    });
    // The first tick comes about a second after the window is made, so two seconds leave room for
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 2000);
    // Lets the event loop run on, so that a late event for a closed or freed window would do its
    // harm before the checks.
    QTest::qWait(50);
    // Exit alone only hides the window; the object lives on until its owner frees it.
    QCOMPARE(window.isNull(), free);
    // A freed window ticks no more.
    if (free)
        QCOMPARE(ticks, 1);
    if (window)
        QVERIFY(!window->isVisible());
}

// Written out instead of using QTEST_MAIN, so that the tests run under TApplication, which must
// exist before the first widget.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    tst_MainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
