#include "toolkit/x11closerequests.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#if defined(TERVANE_HAVE_XCB) && QT_CONFIG(xcb)
#define TERVANE_X11 1
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

#ifdef TERVANE_X11
namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestFilter(xcb_connection_t *connection)
        : m_protocols(internAtom(connection, "WM_PROTOCOLS"))
        , m_deleteWindow(internAtom(connection, "WM_DELETE_WINDOW"))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *request = static_cast<const xcb_client_message_event_t *>(message);
        if (request->format != 32 || request->type != m_protocols
            || request->data.data32[0] != m_deleteWindow)
            return false;
        // Without a modal box Qt delivers the close event itself.
        const QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        TApplication *app = TApplication::instance();
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            if (window != modal && qobject_cast<const TForm *>(window)
                && window->internalWinId() == request->window && app) {
                app->quitAtOnce();
                return true;
            }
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
