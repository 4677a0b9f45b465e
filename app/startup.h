#pragma once

#include <functional>
#include <memory>

class TForm1;

using MainFormFactory = std::function<std::unique_ptr<TForm1>()>;

// Runs the panel: creates the application and the main window, shows it and
// runs the event loop until the window closes. Returns 0 after a normal close
// and 1 when start-up fails (also when no display can be reached). The
// command line is the panel's own (commandline.h): only argv[0], the
// program's name, reaches Qt.
int RunPanel(int argc, char **argv, const MainFormFactory &createMainForm = {});
