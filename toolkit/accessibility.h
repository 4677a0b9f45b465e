#pragma once

// Installs, once, the toolkit's one accessibility factory, which Qt asks for
// the interface of each object: a form and the parts of its scroll area
// (TFormAccessible), a plain container without its decorative children
// (MarkDecorative), and each TCustomControl that makes an interface of its
// own (TCustomControl::createAccessibleInterface). Every toolkit widget calls
// it when it is made, before anything can ask.
void InstallToolkitAccessibility();
