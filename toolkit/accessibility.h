#pragma once

#include <QAccessible>

// The toolkit's one accessibility factory, which Qt asks for the interface of
// each object: it asks in turn each maker that the toolkit's widgets add when
// they are made (a form and its scroll-area parts, a plain container without
// its decorative children, a TCustomControl's own interface), so it is in
// place before anything can ask. It is installed, once, with the first maker;
// a maker added again is not added twice.
void AddAccessibleMaker(QAccessible::InterfaceFactory maker);
