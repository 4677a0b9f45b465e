#pragma once

#include <QString>

#include <memory>

class PtyBoard;
class TForm1;

// The main window connected to a board, as the operator connects it: Com1
// pointed at the device, the window made and shown, Com1 selected and
// Connect pressed. Shared by the window's tests, the reliability tool and
// the benchmarks, so that each starts from the same connected window.

// Whether the window's Timer1 runs. Stopped switches it off before its first
// tick, for a caller that runs each tick itself.
enum class Polling { Running, Stopped };

// Points Com1 at the device: TERVANE_COM1, which the window reads at each
// Connect.
void pointCom1At(const QString &device);

// Selects Com1 and presses Connect.
void connectCom1(TForm1 &form);

// A new window, shown and connected through Com1 wherever Com1 points now.
std::unique_ptr<TForm1> connectedWindow(Polling polling = Polling::Running);

// A new window, shown and connected through Com1 to the board.
std::unique_ptr<TForm1> connectedWindow(const PtyBoard &board, Polling polling = Polling::Running);
