#include "toolkit/x11motifhints.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(TERVANE_HAVE_XCB) && QT_CONFIG(xcb)
#define TERVANE_X11 1
#include "toolkit/x11atom.h"

namespace {

// The _MOTIF_WM_HINTS property: five 32-bit fields.
struct MotifWmHints {
    quint32 flags;
    quint32 functions;
    quint32 decorations;
    qint32 inputMode;
    quint32 status;
};

enum : quint32 {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,

    FunctionResize = 1u << 1,
    FunctionMove = 1u << 2,
    FunctionMinimize = 1u << 3,
    FunctionMaximize = 1u << 4,
    FunctionClose = 1u << 5,

    DecorationBorder = 1u << 1,
    DecorationResizeHandles = 1u << 2,
    DecorationTitle = 1u << 3,
};

} // namespace
#endif

void SetX11CaptionWithoutButtons(const QWidget *window)
{
#ifdef TERVANE_X11
    // QGuiApplication offers the X11 interface on every platform; only on
    // xcb does it lead to a connection.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    const WId id = window->internalWinId();
    if (!connection || !id)
        return;
    static const xcb_atom_t atom = InternX11Atom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE)
        return;
    // Functions are listed one by one: the "all" bit would mean "all but the
    // ones listed" to some window managers.
    const MotifWmHints hints = { HintsFunctions | HintsDecorations,
        FunctionResize | FunctionMove | FunctionMinimize | FunctionMaximize | FunctionClose,
        DecorationBorder | DecorationResizeHandles | DecorationTitle, 0, 0 };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(id), atom, atom, 32,
        sizeof(hints) / sizeof(quint32), &hints);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}
