#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class PtyBoard;
class TForm1;

// Steps a test of its own knows, by their first word; each is given the
// rest of its step.
using StepActions = std::map<QString, std::function<void(const QString &argument)>>;

// Plays the steps of a table row on the main window and the board it is
// connected to, in order:
//   "send <hex>"      the board sends the bytes; they reach the serial
//                     control before the next step
//   "tick"            one run of Timer1's handler, as the timer runs it
//   "select <n>"      the operator picks item n of the port choice (0: None)
//   "connect"         Connect pressed
//   "disconnect"      Disconnect pressed
//   "click <button>"  the speed button of that name pressed
//   "vanish"          the board's end closes, and the panel sees the device
//                     gone
// After each step the event loop delivers what the step queued: an error
// report is shown from there. A step none of these is, nor one of `more`,
// fails the test; so does a board step without a board. The caller stops
// when QTest::currentTestFailed().
void playSteps(
    TForm1 &form, PtyBoard *board, const QStringList &steps, const StepActions &more = {});
