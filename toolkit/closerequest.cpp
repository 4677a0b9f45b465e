#include "toolkit/closerequest.h"

#include <QApplication>

namespace {

EndProgramHook endProgram = nullptr;

} // namespace

bool EndOnCloseRequestWhileBoxOpen(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window || !endProgram)
        return false;
    endProgram();
    return true;
}

void SetEndProgramHook(EndProgramHook hook)
{
    endProgram = hook;
}
