/*
 * Turns the text steps of a table row into clicks, board traffic and handler calls on the main
 * window. playSteps() hands each step to playStep(), which splits off the first word, acts, and
 * for some steps waits until the window shows the effect. Names not built in are looked up in the
 * test's own actions.
 */
#include "windowsteps.h"

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/guarded.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void playStep(TForm1 &form, PtyBoard *board, const QString &step, const StepActions &more)
{
    // Splits at the first space only: "send 02 31" gives the verb "send" and the argument "02 31",
    // which fromHex() reads as two bytes.
    const qsizetype space = step.indexOf(u' ');
    const QString verb = space < 0 ? step : step.left(space);
    const QString argument = space < 0 ? QString() : step.mid(space + 1);
    const bool needsBoard = verb == u"send" || verb == u"vanish";
    QVERIFY2(board != nullptr || !needsBoard, qPrintable(u"no board for the step "_s + step));
    if (verb == u"send") {
        // Taken before sending, since send() may already let the panel read. With 3 bytes waiting
        // and 2 sent, the step ends when the count is 5.
        const int waiting = form.MSComm1->InBufferCount();
        const QByteArray bytes = QByteArray::fromHex(argument.toLatin1());
        board->send(bytes);
        QTRY_COMPARE(form.MSComm1->InBufferCount(), short(waiting + bytes.size()));
    } else if (step == u"tick") {
        // The guard turns an exception from the handler into an error report instead of letting it
        // end the test.
        RunGuarded([&form] { form.Timer1Timer(form.Timer1); });
    } else if (verb == u"select") {
        const int index = argument.toInt();
        QTest::mouseClick(form.ComSetRadio->button(index), Qt::LeftButton);
        // Catches a click that did not change the choice here, not in a later step.
        QCOMPARE(form.ComSetRadio->ItemIndex(), index);
    } else if (step == u"connect") {
        QTest::mouseClick(form.Connectbtn, Qt::LeftButton);
    } else if (step == u"disconnect") {
        QTest::mouseClick(form.DisConbtn, Qt::LeftButton);
    } else if (verb == u"click") {
        auto *button = form.findChild<TSpeedButton *>(argument);
        QVERIFY2(button, qPrintable(u"no button for the step "_s + step));
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (step == u"vanish") {
        board->vanish();
        // The port closes only once the panel notices the loss, so this waits for it.
        QTRY_VERIFY(!form.MSComm1->PortOpen());
    } else if (const auto action = more.find(verb); action != more.end()) {
        action->second(argument);
    } else {
        QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

} // namespace

void playSteps(TForm1 &form, PtyBoard *board, const QStringList &steps, const StepActions &more)
{
    for (const QString &step : steps) {
        playStep(form, board, step, more);
        // A failed check returns from playStep() alone; this keeps the remaining steps from
        // running.
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::processEvents();
    }
}
