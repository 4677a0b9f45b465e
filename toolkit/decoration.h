#pragma once

class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

// Decoration is what a screen reader passes over: a bevel, a frame line. A
// widget marked decorative is drawn as any other but stays out of the
// accessibility tree: the plain container that holds it (a QWidget such as
// the window's client area) does not list it among its children.
void MarkDecorative(QWidget *widget);
bool IsDecorative(const QObject *object);

// The interface of a plain container that leaves its decorative children
// out, for the toolkit's accessibility factory.
QAccessibleInterface *CreateContainerAccessible(const QString &className, QObject *object);
