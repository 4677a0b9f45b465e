/*
 * Builds a main window and brings it to the connected state through the same mouse clicks an
 * operator makes, so the window's own handlers do the connecting.
 */
#include "connectedwindow.h"

#include "app/mainform.h"
#include "ptyboard.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <QRadioButton>
#include <QTest>

void pointCom1At(const QString &device)
{
    qputenv("TERVANE_COM1", device.toLocal8Bit());
}

void connectCom1(TForm1 &form)
{
    QTest::mouseClick(form.ComSetRadio->button(1), Qt::LeftButton);
    QTest::mouseClick(form.Connectbtn, Qt::LeftButton);
}

std::unique_ptr<TForm1> connectedWindow(Polling polling)
{
    auto form = std::make_unique<TForm1>();
    // Comes before the window is shown and clicked, while no event has yet been handled that could
    // run a tick.
    if (polling == Polling::Stopped)
        form->Timer1->setEnabled(false);
    form->show();
    connectCom1(*form);
    return form;
}

std::unique_ptr<TForm1> connectedWindow(const PtyBoard &board, Polling polling)
{
    pointCom1At(board.path());
    return connectedWindow(polling);
}
