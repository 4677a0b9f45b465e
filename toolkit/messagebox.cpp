/*
 * Builds the box on the stack and blocks in exec() until it is dismissed, so format, buttons,
 * frame and position are all set before that call.
 */
#include "toolkit/messagebox.h"

#include "toolkit/waylandframe.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

void centreOnScreen(QWidget *box)
{
    // The box is not shown yet, so it needs its final size here for the centre to come out right.
    box->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = box->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box->move(frame.topLeft());
    }
}

} // namespace

void ExecMessageBox(
    QMessageBox::Icon icon, const QString &caption, const QString &text, BoxPlacement placement)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    TWaylandFrame::attachToBox(&box);
    if (placement == BoxPlacement::Centred)
        centreOnScreen(&box);
    box.exec();
}
