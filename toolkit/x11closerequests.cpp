/*
 * Watches the native X11 event stream for window managers' close requests to a TForm and passes
 * them to EndOnCloseRequestWhileBoxOpen(), whose result decides whether Qt still sees the message.
 * The factory builds the filter only when there is an xcb connection.
 */
#include "toolkit/x11closerequests.h"

#include "toolkit/closerequest.h"
#include "toolkit/form.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>

#if defined(TERVANE_HAVE_XCB) && QT_CONFIG(xcb)
#define TERVANE_X11 1
#include "toolkit/x11atom.h"
#endif

#ifdef TERVANE_X11
namespace {

class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    // Both atoms are looked up once here, so each later event costs only number comparisons and no
    // round trip to the server.
    explicit CloseRequestFilter(xcb_connection_t *connection)
        : m_protocols(InternX11Atom(connection, "WM_PROTOCOLS"))
        , m_deleteWindow(InternX11Atom(connection, "WM_DELETE_WINDOW"))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client, so it is masked off: 161 becomes 33,
        // a client message.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *request = static_cast<const xcb_client_message_event_t *>(message);
        if (request->format != 32 || request->type != m_protocols
            || request->data.data32[0] != m_deleteWindow)
            return false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            // internalWinId() only reads the id, whereas winId() would create a missing native
            // window.
            if (qobject_cast<const TForm *>(window) && window->internalWinId() == request->window)
                return EndOnCloseRequestWhileBoxOpen(window);
        }
        return false;
    }

private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

} // namespace
#endif

std::unique_ptr<QAbstractNativeEventFilter> CreateX11CloseRequestFilter()
{
#ifdef TERVANE_X11
    // QGuiApplication offers the X11 interface on every platform; only on
    // xcb does it lead to a connection.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        return std::make_unique<CloseRequestFilter>(x11->connection());
#endif
    return nullptr;
}
