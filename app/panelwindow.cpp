/*
 * Fills a PanelWindow with pointers to the form's controls and models and with callables for its
 * buttons' handlers, so that a caller runs the same code as a click. Nothing is copied from the
 * form, which must therefore outlive the result.
 */
#include "app/panelwindow.h"

#include "app/bus/panelbus.h"
#include "app/mainform.h"

namespace {

// Binds a member function to this form; the sender is passed on at each call.
PanelWindow::Handler handlerOf(TForm1 &form, void (TForm1::*handler)(QObject *Sender))
{
    TForm1 *window = &form;
    return [window, handler](QObject *sender) { (window->*handler)(sender); };
}

} // namespace

PanelWindow PanelWindowOf(TForm1 &form)
{
    PanelWindow window;
    window.ports = form.ComSetRadio;
    window.status = form.Statelbl;
    window.board = &form.board();
    window.recorder = &form.recorder();
    window.serial = form.MSComm1;
    window.connect = handlerOf(form, &TForm1::ConnectbtnClick);
    window.disconnect = handlerOf(form, &TForm1::DisConbtnClick);
    // Ordered by relay from index 0: relay 3 is entry 2, in both lists.
    window.relayOn
        = { handlerOf(form, &TForm1::R1OnbtnClick), handlerOf(form, &TForm1::R2OnbtnClick),
              handlerOf(form, &TForm1::R3OnbtnClick), handlerOf(form, &TForm1::R4OnbtnClick) };
    window.relayOff
        = { handlerOf(form, &TForm1::R1OffbtnClick), handlerOf(form, &TForm1::R2OffbtnClick),
              handlerOf(form, &TForm1::R3OffbtnClick), handlerOf(form, &TForm1::R4OffbtnClick) };
    return window;
}
