#pragma once

struct PanelWindow;
class TForm1;

// The window as the session bus reads and works it: the controls of the form
// and its buttons' handlers. The form outlives what this returns.
PanelWindow PanelWindowOf(TForm1 &form);
