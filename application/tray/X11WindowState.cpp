/*
 * Two EWMH exchanges on Qt's X connection. The first asks the window manager to keep a window off
 * the taskbar and pager; the second checks whether a compositor holds screen 0's compositing
 * selection. Both return quietly when Qt runs without X11. The first keeps its three atoms in
 * function statics and looks them up again only when the connection changes.
 */
#include "application/tray/X11WindowState.h"

#include "application/tray/X11Support.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ventoral {

using X11::atom;

void keepOffTaskbarAndPager(QWindow& window) {
    xcb_connection_t* connection = X11::qtConnection();
    if (!connection) {
        return;
    }
    // Looked up once per connection: each look is a round trip to the server.
    static xcb_connection_t* known = nullptr;
    static xcb_atom_t state = XCB_ATOM_NONE;
    static xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    static xcb_atom_t skipPager = XCB_ATOM_NONE;
    // These atoms are interned without onlyIfExists, so the server creates them if needed, and
    // NONE follows only a failed request.
    if (known != connection) {
        known = connection;
        state = atom(connection, "_NET_WM_STATE");
        skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
        skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (state == xcb_atom_t{XCB_ATOM_NONE} || !screen) {
        return;
    }
    // A mapped window's state is the manager's: it is asked, by a message to the root window.
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = state;
    event.data.data32[0] = 1; // add
    event.data.data32[1] = skipTaskbar;
    event.data.data32[2] = skipPager;
    event.data.data32[3] = 1; // from an application
    // Sent to the root with the substructure masks so that the window manager, which selects
    // redirect on the root, receives it; propagate is off.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Flushes so the request leaves now instead of waiting in XCB's output buffer.
    xcb_flush(connection);
}

bool compositorIsRunning() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return true; // a Wayland session always composites
    }
    xcb_connection_t* connection = X11::qtConnection();
    if (!connection) {
        return false;
    }
    // Only screen 0's selection is checked. It is interned without onlyIfExists, so NONE here
    // means the request failed.
    const xcb_atom_t selection = atom(connection, "_NET_WM_CM_S0");
    if (selection == xcb_atom_t{XCB_ATOM_NONE}) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return running;
}

} // namespace ventoral
