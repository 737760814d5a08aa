/*
 * Small XCB helpers over the connection Qt already holds: finding it, interning atoms, and telling
 * whether the pointer rests on a given window's top-level. Each reply is freed with std::free
 * right after its fields are read. Failures give neutral answers: a null connection, atom 0, or
 * true for the pointer test.
 */
#include "application/tray/X11Support.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace ventoral::X11 {

xcb_connection_t* qtConnection() {
    // qGuiApp is null before the application object exists, and the native interface is null on
    // other platforms; either gives a null connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t atom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, onlyIfExists,
                                              static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

bool pointerIsOver(xcb_connection_t* connection, std::uint32_t window) {
    if (!connection) {
        return true;
    }
    // Only the first screen's root is asked where the pointer is.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!pointer) {
        return true;
    }
    // child is the root's direct child under the pointer, which is a top-level window or its
    // frame.
    const xcb_window_t under = pointer->child;
    std::free(pointer);
    // The top-level holding `window`: a manager may have framed it.
    xcb_window_t top = window;
    // Climbs at most 16 parents; a deeper tree is compared at whatever window the climb had
    // reached.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr);
        if (!tree) {
            return true;
        }
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == screen->root || parent == XCB_WINDOW_NONE) {
            break;
        }
        top = parent;
    }
    return under == top;
}

} // namespace ventoral::X11
