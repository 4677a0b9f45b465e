#pragma once

#include <QMessageBox>
#include <QString>

// Every box the program shows: modal, with one OK button (Enter and Esc press
// it too), the text shown as plain text (a message may hold a device path or
// a device's own words, never markup), framed by the program itself on
// Wayland. A centred box is placed in the middle of the primary screen;
// otherwise Qt places it.
enum class BoxPlacement { ByQt, Centred };
void ExecMessageBox(QMessageBox::Icon icon, const QString &caption, const QString &text,
    BoxPlacement placement = BoxPlacement::ByQt);
